/*
 * Opens a path once and feeds its bytes through that one descriptor to a PointListReader. Open
 * comes first and settles whether the source is a regular file or a pipe, which decides later
 * whether reads are polled. Start may then take a preview, held in m_start; ReadInto hands those
 * bytes to the reader before reading on from where the preview stopped.
 */
#include "document/PointListFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

std::string SystemText(int error)
{
    return std::strerror(error);
}

} // namespace

PointListFile::~PointListFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PointListFile::Open(const std::string& path, std::string* error)
{
    // The callers build the reason before the close here runs, so close cannot change errno first.
    const auto fail = [&](std::string reason) {
        if (error != nullptr)
            *error = std::move(reason);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    };
    if (m_fd >= 0)
        return fail("the file is open already");
    // Non-blocking, so that a named pipe without a writer cannot hold the
    // open; what it is is asked of the descriptor, not of the name.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        return fail(SystemText(errno));
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        return fail(SystemText(errno));
    if (S_ISDIR(status.st_mode))
        return fail(SystemText(EISDIR));
    m_pipe = S_ISFIFO(status.st_mode);
    if (!m_pipe && !S_ISREG(status.st_mode))
        return fail(kNotAFile);
    // A pipe stays non-blocking and its size stays 0; only a regular file goes back to plain
    // reads.
    if (!m_pipe) {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        m_size = std::uint64_t(status.st_size);
    }
    m_ended = false;
    m_start.clear();
    return true;
}

const std::string& PointListFile::Start(std::size_t limit)
{
    char buffer[4096];
    while (m_fd >= 0 && !m_ended && m_start.size() < limit) {
        // Reading a pipe that has no writer gives 0 bytes, which would pass for the end below, so
        // poll is asked first, with no wait.
        if (m_pipe) {
            pollfd request{m_fd, POLLIN, 0};
            if (::poll(&request, 1, 0) <= 0)
                break;
        }
        // With a limit of 10000 and a full file the reads ask for 4096, 4096 and 1808 bytes.
        const ssize_t count = ::read(m_fd, buffer, std::min(sizeof buffer, limit - m_start.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // An error shows again when the list is read.
            m_ended = count == 0;
            break;
        }
        m_start.append(buffer, std::size_t(count));
    }
    return m_start;
}

PointListFile::ReadStatus PointListFile::ReadInto(PointListReader& reader,
                                                  const std::function<bool(std::uint64_t)>& progress,
                                                  std::string* error)
{
    const auto fail = [&](int number) {
        if (error != nullptr)
            *error = SystemText(number);
        return ReadStatus::Failed;
    };
    if (m_fd < 0)
        return fail(EBADF);
    // Preview bytes count as done: after a 4096-byte preview of a 10000-byte file, progress hears
    // 4096 first.
    std::uint64_t done = m_start.size();
    reader.Feed(m_start);
    // The swap releases the buffer, which clear() need not do.
    std::string().swap(m_start);
    std::unique_ptr<char[]> block(new char[kBlockBytes]);
    while (!m_ended && !reader.Failed()) {
        if (progress && !progress(done))
            return ReadStatus::Cancelled;
        if (m_pipe) {
            // A pipe's writer may keep it open and write nothing: wait in
            // short steps, asking between them.
            pollfd request{m_fd, POLLIN, 0};
            const int ready = ::poll(&request, 1, kPollMs);
            if (ready < 0 && errno != EINTR)
                return fail(errno);
            // Going round again calls progress, so a silent pipe can still be cancelled.
            if (ready <= 0)
                continue;
        }
        const ssize_t count = ::read(m_fd, block.get(), kBlockBytes);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return fail(errno);
        }
        if (count == 0) {
            m_ended = true;
            break;
        }
        reader.Feed(std::string_view(block.get(), std::size_t(count)));
        done += std::uint64_t(count);
    }
    if (progress && !progress(done))
        return ReadStatus::Cancelled;
    // Read is also returned when the reader refused a line; its Failed() tells the two apart.
    return ReadStatus::Read;
}
