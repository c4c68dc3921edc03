#include "document/SaveFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/PointsFile.h"

namespace {

// Why a write stopped: an errno value, or one of these.
constexpr int kWriteCancelled = -1;
constexpr int kWriteStalled = -2;

// A cancel is noticed at least this often, however large the caller's piece.
constexpr std::size_t kWritePiece = std::size_t(1) << 20;
constexpr std::chrono::milliseconds kPollSlice{50};

std::string SystemText(int code)
{
    return std::generic_category().message(code);
}

SaveFileResult Failed(std::string reason, bool unchanged = true)
{
    SaveFileResult result;
    result.reason = std::move(reason);
    result.unchanged = unchanged;
    return result;
}

bool IsCancelled(const SaveFileOptions& options)
{
    return options.cancelled && options.cancelled();
}

std::string DurationText(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + (duration.count() == 1000 ? " second" : " seconds");
    return std::to_string(duration.count()) + " ms";
}

std::string WriteFailureText(int code, const SaveFileOptions& options)
{
    switch (code) {
    case kWriteCancelled:
        return "the save was cancelled";
    case kWriteStalled:
        return "nothing took the data for " + DurationText(options.stallTimeout) +
               " (a named pipe whose reader reads nothing?)";
    case EPIPE:
        return "the program reading the named pipe stopped reading";
    default:
        return SystemText(code);
    }
}

// Waits until fd takes bytes again, a cancel, or the stall limit since the
// last progress; 0 when it may be written to.
int WaitWritable(int fd, std::chrono::steady_clock::time_point lastProgress, const SaveFileOptions& options)
{
    for (;;) {
        if (IsCancelled(options))
            return kWriteCancelled;
        const auto left = options.stallTimeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - lastProgress);
        if (left.count() <= 0)
            return kWriteStalled;
        pollfd wanted {fd, POLLOUT, 0};
        const int ready = ::poll(&wanted, 1, int(std::min(left, kPollSlice).count()));
        if (ready < 0 && errno != EINTR)
            return errno;
        // POLLERR (the reader went away) is for the next write to tell.
        if (ready > 0)
            return 0;
    }
}

// Writes all of bytes in pieces, asking for a cancel before each; a
// non-blocking descriptor is waited on with poll, up to the stall limit.
// 0, or why it stopped; wrote becomes true once a byte went out.
int WriteAll(int fd, std::string_view bytes, bool nonBlocking, const SaveFileOptions& options, bool& wrote)
{
    auto lastProgress = std::chrono::steady_clock::now();
    while (!bytes.empty()) {
        if (IsCancelled(options))
            return kWriteCancelled;
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kWritePiece));
        if (written > 0) {
            bytes.remove_prefix(std::size_t(written));
            wrote = true;
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (written == 0)
            return EIO;
        if (errno == EINTR)
            continue;
        if (!nonBlocking || (errno != EAGAIN && errno != EWOULDBLOCK))
            return errno;
        if (const int code = WaitWritable(fd, lastProgress, options); code != 0)
            return code;
    }
    return 0;
}

// A pipe, a terminal or a device takes the bytes as they come; there is
// nothing to replace.
SaveFileResult WriteThrough(const std::string& path, const std::function<bool(const SaveSink&)>& produce,
                            const SaveFileOptions& options)
{
    const bool nonBlocking = !options.waitForReader;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (nonBlocking ? O_NONBLOCK : 0));
    if (fd < 0) {
        if (errno == ENXIO)
            return Failed("no program is reading from the named pipe");
        return Failed(SystemText(errno));
    }
    int code = 0;
    bool sent = false;
    const SaveSink sink = [&](std::string_view bytes) {
        if (code == 0)
            code = WriteAll(fd, bytes, nonBlocking, options, sent);
        return code == 0;
    };
    const bool produced = produce(sink);
    if (::close(fd) != 0 && code == 0 && errno != EINTR)
        code = errno;
    if (code != 0 || !produced)
        return Failed(code != 0 ? WriteFailureText(code, options) : "the data could not be made", !sent);
    SaveFileResult result;
    result.saved = true;
    return result;
}

// Makes the rename itself durable; the save has succeeded either way.
void SyncFolderOf(const QString& file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Gives the replacement the target's owner, where the saver may, and then
// its whole mode: a change of owner clears the set-id bits, and so would a
// write by anyone but root, so this comes after both. 0, or errno.
int KeepOwnerAndMode(int fd, const struct stat& target)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return errno;
    // Failing to keep the owner (an ordinary user saving a file of a group
    // they are not in) is no reason not to save.
    if ((opened.st_uid != target.st_uid || opened.st_gid != target.st_gid) &&
        ::fchown(fd, target.st_uid, target.st_gid) != 0) {
    }
    return ::fchmod(fd, target.st_mode & 07777) == 0 ? 0 : errno;
}

// Ends a save whose bytes are all in file: the mode, the data on disk, then
// the rename. 0, or why not (the file is then cancelled).
int FinishReplacement(QSaveFile& file, bool replacing, const struct stat& target, const SaveFileOptions& options)
{
    int code = replacing ? KeepOwnerAndMode(file.handle(), target) : 0;
    // Every byte went to the descriptor, so Qt holds none in a buffer; the
    // kernel's own failures (a full disk, a lost device) show here.
    if (code == 0 && ::fsync(file.handle()) != 0)
        code = errno;
    if (code == 0 && IsCancelled(options))
        code = kWriteCancelled;
    if (code != 0) {
        file.cancelWriting();
        return code;
    }
    errno = 0;
    if (!file.commit())
        return errno != 0 ? errno : EIO;
    return 0;
}

SaveFileResult ReplaceRegularFile(const std::string& path, bool exists, const struct stat& target,
                                  const std::function<bool(const SaveSink&)>& produce, const SaveFileOptions& options)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    QSaveFile file(name);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        // Qt's text for a missing folder and the like is the system's; say
        // it without Qt's own prefix where there is one.
        return Failed(file.errorString().toStdString());
    }

    // QSaveFile writes in place when it cannot create its temporary file:
    // then the open descriptor is the target itself, already emptied.
    struct stat opened {};
    const bool inPlace = exists && ::fstat(file.handle(), &opened) == 0 && opened.st_dev == target.st_dev &&
                         opened.st_ino == target.st_ino;

    // The bytes go straight to the descriptor, never through QSaveFile's
    // buffer: Qt 6.4's commit() can report success after the write of its
    // last buffered piece failed, and rename an empty file over the old one.
    int code = 0;
    bool wroteSome = false;
    const SaveSink sink = [&](std::string_view bytes) {
        if (code == 0)
            code = WriteAll(file.handle(), bytes, false, options, wroteSome);
        return code == 0;
    };
    const bool produced = produce(sink);
    // A failure leaves the old file, unless it was being overwritten.
    const bool unchanged = !inPlace || (target.st_size == 0 && !wroteSome);
    if (code != 0 || !produced) {
        file.cancelWriting();
        return Failed(code != 0 ? WriteFailureText(code, options) : "the data could not be made", unchanged);
    }
    code = FinishReplacement(file, exists && !inPlace, target, options);
    if (code != 0)
        return Failed(WriteFailureText(code, options), unchanged);
    if (!inPlace)
        SyncFolderOf(name);
    SaveFileResult result;
    result.saved = true;
    return result;
}

} // namespace

SaveFileResult SaveFile(const std::string& path, const std::function<bool(const SaveSink&)>& produce,
                        const SaveFileOptions& options)
{
    if (path.empty())
        return Failed("no file name was given");

    // stat follows a symbolic link to what it names.
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode))
        return Failed(SystemText(EISDIR));
    if (exists && !S_ISREG(target.st_mode))
        return WriteThrough(path, produce, options);
    // A rename could replace a file that its owner made read-only; that is
    // taken as a wish not to have it overwritten. (Root may write anything.)
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return Failed(SystemText(errno));
    return ReplaceRegularFile(path, exists, target, produce, options);
}

SaveFileResult SaveBytes(const std::string& path, std::string_view bytes, const SaveFileOptions& options)
{
    return SaveFile(path, [bytes](const SaveSink& sink) { return sink(bytes); }, options);
}

SaveFileOptions WindowSaveOptions()
{
    SaveFileOptions options;
    options.waitForReader = false;
    return options;
}

SaveFileResult SaveBytesFromWindow(const QString& path, const QByteArray& bytes)
{
    return SaveBytes(QFile::encodeName(path).toStdString(),
                     std::string_view(bytes.constData(), std::size_t(bytes.size())), WindowSaveOptions());
}

SaveFileResult SavePointsFile(const std::string& path, const std::vector<double>& points,
                              const SaveFileOptions& options)
{
    if (std::string problem = PointsSaveProblem(points); !problem.empty())
        return Failed(std::move(problem));
    return SaveFile(
        path, [&points](const SaveSink& sink) { return WritePointsText(points, sink); }, options);
}

bool WritePoints(const std::string& path, const std::vector<double>& points, std::string* errorMessage)
{
    const SaveFileResult result = SavePointsFile(path, points);
    if (!result.saved && errorMessage)
        *errorMessage = result.reason;
    return result.saved;
}
