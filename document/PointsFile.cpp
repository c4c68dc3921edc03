#include "document/PointsFile.h"

#include <algorithm>
#include <cerrno>
#include <istream>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/PointsLine.h"
#include "engine/parallel/ThreadPool.h"

using namespace points_file;

namespace {

std::string SystemText(int error)
{
    return std::generic_category().message(error);
}

// The input is read in blocks of this size; a block's complete lines are
// checked in parallel chunks.
constexpr std::size_t kBlockBytes = std::size_t(4) << 20;

} // namespace

// ---------------------------------------------------------------------------
// The roads in: a descriptor, a stream, text in memory.

namespace {

enum class BlockResult { Data, End, Failed, Cancelled };

// Feeds the reader block by block from next(buffer, capacity, got, reason)
// until the end, the first bad line, a failure or a cancel.
PointsRead CannotRead(std::string reason)
{
    PointsRead read;
    read.status = PointsReadStatus::CannotRead;
    read.error.reason = std::move(reason);
    return read;
}

PointsRead Cancelled()
{
    PointsRead read;
    read.status = PointsReadStatus::Cancelled;
    return read;
}

// What a reader that saw the whole text found.
PointsRead FinishRead(PointsReader& reader)
{
    PointsRead read;
    const bool accepted = reader.Finish();
    read.warning = reader.Warning();
    if (accepted) {
        read.status = PointsReadStatus::Loaded;
        read.points = std::move(reader.Points());
        read.data = std::move(reader.Data());
    } else {
        read.status = PointsReadStatus::Rejected;
        read.error = reader.Error();
    }
    return read;
}

const char kNoMemory[] = "there is not enough memory for its points";

template <typename Next>
PointsRead ReadBlocks(Next&& next, std::uint64_t total, const PointsReadOptions& options)
{
    try {
        PointsReader reader(options);
        reader.SetSizeHint(total);
        std::uint64_t bytes = 0;
        // A small file needs no large buffer, and input of unknown size
        // starts small and grows to the block size as it keeps coming.
        std::size_t capacity =
            total > 0 ? std::size_t(std::min<std::uint64_t>(total + 1, kBlockBytes)) : std::size_t(64) << 10;
        std::unique_ptr<char[]> buffer(new char[capacity]);
        for (;;) {
            std::size_t got = 0;
            std::string reason;
            if (bytes > 0 && capacity < kBlockBytes && total == 0) {
                capacity = std::min(2 * capacity, kBlockBytes);
                buffer.reset();
                buffer.reset(new char[capacity]);
            }
            const BlockResult result = next(buffer.get(), capacity, got, reason);
            if (result == BlockResult::Failed)
                return CannotRead(std::move(reason));
            if (result == BlockResult::Cancelled)
                return Cancelled();
            if (result == BlockResult::End)
                break;
            bytes += got;
            reader.Feed(std::string_view(buffer.get(), got));
            // A rejected text need not be read any further.
            if (reader.Rejected())
                break;
            if (options.progress && !options.progress(bytes, total))
                return Cancelled();
        }
        return FinishRead(reader);
    } catch (const std::bad_alloc&) {
        return CannotRead(kNoMemory);
    }
}

// waitForData: the descriptor is a non-blocking named pipe, which is polled
// so that the progress callback can stop a wait for a writer.
PointsRead ReadDescriptor(int fd, bool waitForData, std::uint64_t total, const PointsReadOptions& options)
{
    std::uint64_t bytes = 0;
    bool ended = false;
    // Fills the buffer: a pipe gives a few kilobytes per read, and the
    // threads only pay off on a block of some size.
    const auto next = [&](char* buffer, std::size_t capacity, std::size_t& got, std::string& reason) {
        while (!ended && got < capacity) {
            if (waitForData) {
                pollfd request{fd, POLLIN, 0};
                const int ready = ::poll(&request, 1, options.progress ? 100 : -1);
                if (ready < 0 && errno != EINTR) {
                    reason = SystemText(errno);
                    return BlockResult::Failed;
                }
                if (ready == 0 && !options.progress(bytes + got, total))
                    return BlockResult::Cancelled;
                if (ready <= 0)
                    continue;
            }
            const ssize_t count = ::read(fd, buffer + got, capacity - got);
            if (count < 0) {
                if (errno == EINTR || (waitForData && errno == EAGAIN))
                    continue;
                reason = SystemText(errno);
                return BlockResult::Failed;
            }
            if (count == 0)
                ended = true;
            got += std::size_t(count);
        }
        bytes += got;
        return got > 0 ? BlockResult::Data : BlockResult::End;
    };
    return ReadBlocks(next, total, options);
}

// A regular file's block, read in slices side by side from `offset` on: on
// one thread, copying a large file out of the page cache takes as long as
// checking it on all of them. The block is what came without a gap; the
// descriptor is left just after it, as reading would leave it.
BlockResult ReadSlices(int fd, std::uint64_t& offset, int threads, char* buffer, std::size_t capacity,
                       std::size_t& got, std::string& reason)
{
    constexpr std::size_t kSlice = std::size_t(512) << 10;
    const std::size_t slices = (capacity + kSlice - 1) / kSlice;
    struct Slice {
        std::size_t filled = 0;
        int error = 0;
    };
    std::vector<Slice> read(slices);
    ParallelFor(slices, threads, [&](std::size_t i) {
        const std::size_t begin = i * kSlice;
        const std::size_t length = std::min(kSlice, capacity - begin);
        Slice& slice = read[i];
        while (slice.filled < length) {
            const std::size_t at = begin + slice.filled;
            const ssize_t count = ::pread(fd, buffer + at, length - slice.filled, off_t(offset + at));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                slice.error = errno;
            if (count <= 0)
                return;
            slice.filled += std::size_t(count);
        }
    });
    got = 0;
    for (std::size_t i = 0; i < slices; ++i) {
        if (read[i].error != 0) {
            reason = SystemText(read[i].error);
            return BlockResult::Failed;
        }
        got += read[i].filled;
        if (read[i].filled < std::min(kSlice, capacity - i * kSlice))
            break;
    }
    offset += got;
    ::lseek(fd, off_t(offset), SEEK_SET);
    return got > 0 ? BlockResult::Data : BlockResult::End;
}

// A regular file from `offset` to its end.
PointsRead ReadRegularFile(int fd, std::uint64_t offset, std::uint64_t total, const PointsReadOptions& options)
{
    const auto next = [&](char* buffer, std::size_t capacity, std::size_t& got, std::string& reason) {
        return ReadSlices(fd, offset, options.threads, buffer, capacity, got, reason);
    };
    return ReadBlocks(next, total, options);
}

} // namespace

PointsRead LoadPointsFile(const std::string& path, const PointsReadOptions& options)
{
    // Non-blocking so that opening a named pipe without a writer cannot
    // hang; a pipe is then polled, a regular file read as usual.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return CannotRead(SystemText(errno));
    struct stat status {};
    PointsRead read;
    if (::fstat(fd, &status) != 0) {
        read = CannotRead(SystemText(errno));
    } else if (S_ISDIR(status.st_mode)) {
        read = CannotRead(SystemText(EISDIR));
    } else if (S_ISFIFO(status.st_mode)) {
        read = ReadDescriptor(fd, true, 0, options);
    } else if (!S_ISREG(status.st_mode)) {
        // A device such as /dev/zero or a terminal is not a file to open.
        read = CannotRead("not a regular file");
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        read = ReadRegularFile(fd, 0, std::uint64_t(status.st_size), options);
    }
    ::close(fd);
    return read;
}

PointsRead LoadPointsFromDescriptor(int fd, const PointsReadOptions& options)
{
    struct stat status {};
    std::uint64_t total = 0;
    bool pipe = false;
    if (::fstat(fd, &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return CannotRead(SystemText(EISDIR));
        if (S_ISREG(status.st_mode)) {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at >= 0) {
                const off_t size = std::max(status.st_size, at);
                return ReadRegularFile(fd, std::uint64_t(at), std::uint64_t(size - at), options);
            }
        }
        pipe = S_ISFIFO(status.st_mode);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    return ReadDescriptor(fd, pipe && flags >= 0 && (flags & O_NONBLOCK) != 0, total, options);
}

PointsRead LoadPointsFromStream(std::istream& stream, const PointsReadOptions& options)
{
    const auto next = [&stream](char* buffer, std::size_t capacity, std::size_t& got, std::string& reason) {
        if (stream.good()) {
            stream.read(buffer, std::streamsize(capacity));
            got = std::size_t(stream.gcount());
        }
        if (stream.bad()) {
            reason = "a read error occurred";
            return BlockResult::Failed;
        }
        return got > 0 ? BlockResult::Data : BlockResult::End;
    };
    return ReadBlocks(next, 0, options);
}

PointsRead LoadPointsFromText(std::string_view text, const PointsReadOptions& options)
{
    // Block by block as from a file, for the progress callback; without a
    // copy.
    std::size_t at = 0;
    try {
        PointsReader reader(options);
        reader.SetSizeHint(text.size());
        while (at < text.size() && !reader.Rejected()) {
            const std::string_view block = text.substr(at, kBlockBytes);
            reader.Feed(block);
            at += block.size();
            if (options.progress && !options.progress(at, text.size()))
                return Cancelled();
        }
        return FinishRead(reader);
    } catch (const std::bad_alloc&) {
        return CannotRead(kNoMemory);
    }
}

bool CheckPointsFile(const std::string& path, PointsFileError* error)
{
    PointsReadOptions options;
    options.collect = false;
    PointsRead read = LoadPointsFile(path, options);
    if (read.status == PointsReadStatus::Loaded)
        return true;
    if (error)
        *error = std::move(read.error);
    return false;
}

bool CheckPointsText(std::string_view text, PointsFileError* error)
{
    PointsReadOptions options;
    options.collect = false;
    PointsRead read = LoadPointsFromText(text, options);
    if (read.status == PointsReadStatus::Loaded)
        return true;
    if (error)
        *error = std::move(read.error);
    return false;
}

void ReadPoints(std::istream& stream, std::vector<double>& points)
{
    if (!stream.good())
        return;
    std::string line;
    // A CR is part of the line end only when an LF followed it, that is when
    // getline stopped at a delimiter rather than at the end of the text.
    const auto readLine = [&stream, &line]() {
        if (!std::getline(stream, line))
            return false;
        if (!stream.eof() && !line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };

    if (!readLine())
        return;
    std::int32_t remaining = 0;
    ParsePointsCount(WithoutByteOrderMark(line), remaining);
    // The count is only a promise: a damaged one must not reserve gigabytes.
    const std::size_t expected = std::size_t(std::clamp<std::int32_t>(remaining, 0, 1 << 20));
    points.reserve(points.size() + 2 * expected);

    while (stream.good() && remaining > 0) {
        --remaining;
        if (!readLine())
            break;
        if (IsIgnoredLine(line))
            continue;
        double x = 0;
        double y = 0;
        if (ScanPointLine(line, x, y) == PointFault::None) {
            points.push_back(x);
            points.push_back(y);
        }
    }
}
