#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "document/PointList.h"

// A file read as a point list (File > Import points...): opened once, and
// everything that is shown of it or read from it comes from that one
// descriptor, so that a file swapped for something else after it was
// chosen cannot be half the one and half the other.
//
// The open never blocks: a named pipe without a writer is opened
// non-blocking and polled, so that the user-interface thread never waits
// for it and a read on the side sees Cancel within a tenth of a second. A
// directory or a device is refused.
class PointListFile {
public:
    // How long a read of a pipe waits for data before it asks again
    // whether to go on.
    static constexpr int kPollMs = 100;
    // Open's reason for what is neither a file nor a pipe.
    static constexpr const char* kNotAFile = "it is not a regular file";

    enum class ReadStatus { Read, Failed, Cancelled };

    PointListFile() = default;
    ~PointListFile();
    PointListFile(const PointListFile&) = delete;
    PointListFile& operator=(const PointListFile&) = delete;

    // False, with the reason (the system's words), when it cannot be opened
    // or is no file or pipe.
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return m_fd >= 0; }
    bool IsPipe() const { return m_pipe; }
    // The open descriptor, for asking what it is (fstat); -1 when closed.
    int Descriptor() const { return m_fd; }
    // The size of a file; 0 for a pipe.
    std::uint64_t Size() const { return m_size; }

    // The first bytes, at most `limit`, for a preview. A pipe gives what
    // has arrived so far, without waiting. They are kept and read into the
    // list first: nothing is read twice or lost.
    const std::string& Start(std::size_t limit);

    // Feeds the start and then the rest to `reader`, to the end or its
    // first bad line. `progress` is called with the bytes read after every
    // block and while a pipe has nothing to give; false from it stops the
    // read (Cancelled). On Failed, `error` says why.
    ReadStatus ReadInto(PointListReader& reader, const std::function<bool(std::uint64_t)>& progress,
                        std::string* error);

private:
    int m_fd = -1;
    bool m_pipe = false;
    bool m_ended = false;
    std::uint64_t m_size = 0;
    std::string m_start;
};
