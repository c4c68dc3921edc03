/*
 * Gives each stream one owning mention, keyed by device and inode, and words the refusal for the
 * others. The constructor examines the names in order, so the lowest index owns a stream.
 * RefusalBeforeOpening then reads only vectors that no longer change and needs no lock, while
 * Claim may add owners and holds the mutex.
 */
#include "cli/InputRegistry.h"

#include <unistd.h>

namespace {

constexpr std::size_t kNone = std::size_t(-1);

// Whether reading the input consumes it: everything but a file or a folder.
bool IsStream(mode_t mode)
{
    return !S_ISREG(mode) && !S_ISDIR(mode);
}

const char* Kind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "device";
    if (S_ISSOCK(mode))
        return "socket";
    return "stream";
}

} // namespace

// m_files is a reference, so the caller's vector must outlive the registry and keep its order.
InputRegistry::InputRegistry(const std::vector<std::string>& files, bool processInput)
    : m_files(files), m_firstMention(files.size(), kNone), m_modes(files.size(), 0)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat status {};
        const bool known = files[i] == "-" ? processInput && ::fstat(STDIN_FILENO, &status) == 0
                                           : ::stat(files[i].c_str(), &status) == 0;
        // A name that cannot be examined is left unregistered, not refused; Claim can still catch
        // it.
        if (!known || !IsStream(status.st_mode))
            continue;
        m_modes[i] = status.st_mode;
        // emplace keeps an existing entry: for "p q p" with p a pipe, mention 2 records 0 as its
        // first.
        const auto [owner, first] = m_owners.emplace(Identity(status.st_dev, status.st_ino), i);
        if (!first)
            m_firstMention[i] = owner->second;
    }
}

std::string InputRegistry::RefusalBeforeOpening(std::size_t index) const
{
    if (m_firstMention[index] == kNone)
        return std::string();
    return Refusal(index, m_firstMention[index], m_modes[index]);
}

std::string InputRegistry::Claim(std::size_t index, const struct stat& status)
{
    if (!IsStream(status.st_mode))
        return std::string();
    std::size_t owner = index;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A mention registered by the constructor gets its own index back here and passes.
        owner = m_owners.emplace(Identity(status.st_dev, status.st_ino), index).first->second;
    }
    return owner == index ? std::string() : Refusal(index, owner, status.st_mode);
}

std::string InputRegistry::Refusal(std::size_t index, std::size_t first, mode_t mode) const
{
    const auto name = [this](std::size_t i) {
        return m_files[i] == "-" ? std::string("standard input") : "\"" + m_files[i] + "\"";
    };
    // Indices are 0-based but the message counts from 1, so owner 0 reads "file 1".
    std::string text = "not read again: the same " + std::string(Kind(mode)) + " as file " +
                       std::to_string(first + 1);
    if (m_files[first] != m_files[index])
        text += " (" + name(first) + ")";
    return text + ", which can be read only once";
}
