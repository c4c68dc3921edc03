#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

// The inputs of one batch that are streams rather than files: named pipes,
// devices, standard input. A stream named twice ("p p", "- /dev/stdin")
// would be read by two threads at once, each getting part of it, so only
// its first mention is read and the others are refused, naming it. A
// regular file may be named any number of times: each mention reads it.
//
// Streams are known by their device and inode: looked up by name before any
// file is opened (so that the first mention is the one read, and a refused
// mention never opens the pipe), and claimed again once each is open (so
// that a file that became a pipe in between is caught too).
class InputRegistry {
public:
    // processInput: "-" is this process's own standard input.
    InputRegistry(const std::vector<std::string>& files, bool processInput);

    // Why mention `index` (0-based, in the order given) is not read, or
    // empty; asked before it is opened.
    std::string RefusalBeforeOpening(std::size_t index) const;

    // Once mention `index` is open: empty when it may be read, else why not.
    std::string Claim(std::size_t index, const struct stat& status);

private:
    using Identity = std::pair<dev_t, ino_t>;

    std::string Refusal(std::size_t index, std::size_t first, mode_t mode) const;

    const std::vector<std::string>& m_files;
    std::vector<std::size_t> m_firstMention;  // of the same stream, or npos
    std::vector<mode_t> m_modes;
    std::mutex m_mutex;
    std::map<Identity, std::size_t> m_owners;
};
