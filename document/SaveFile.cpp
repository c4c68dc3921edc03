#include "document/SaveFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/PointsFile.h"

namespace {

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

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

// A pipe, a terminal or a device takes the bytes as they come; there is
// nothing to replace.
SaveFileResult WriteThrough(const std::string& path, const std::function<bool(const SaveSink&)>& produce,
                            const SaveFileOptions& options)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (options.waitForReader ? 0 : O_NONBLOCK));
    if (fd < 0) {
        if (errno == ENXIO)
            return Failed("no program is reading from the named pipe");
        return Failed(SystemText(errno));
    }
    if (!options.waitForReader)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int code = 0;
    bool sent = false;
    const SaveSink sink = [&](std::string_view bytes) {
        if (code != 0)
            return false;
        if (!WriteAll(fd, bytes)) {
            code = errno;
            return false;
        }
        sent = true;
        return true;
    };
    const bool produced = produce(sink);
    if (::close(fd) != 0 && code == 0 && errno != EINTR)
        code = errno;
    if (code != 0 || !produced)
        return Failed(code != 0 ? SystemText(code) : "the data could not be made", !sent);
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

    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    QSaveFile file(name);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        // Qt's text for a missing folder and the like is the system's; say
        // it without Qt's own prefix where there is one.
        return Failed(file.errorString().toStdString());
    }

    // QSaveFile writes in place when it cannot create its temporary file:
    // then the open descriptor is the target itself.
    struct stat opened {};
    const bool inPlace = exists && ::fstat(file.handle(), &opened) == 0 && opened.st_dev == target.st_dev &&
                         opened.st_ino == target.st_ino;
    if (exists && !inPlace && (opened.st_uid != target.st_uid || opened.st_gid != target.st_gid)) {
        // Keep who owns the file where we may (saving as root a file that
        // belongs to someone else); failing that is no reason not to save.
        if (::fchown(file.handle(), target.st_uid, target.st_gid) != 0) {
        }
        ::fchmod(file.handle(), target.st_mode & 07777);
    }

    bool wroteSome = false;
    int writeError = 0;
    const SaveSink sink = [&](std::string_view bytes) {
        if (writeError != 0)
            return false;
        errno = 0;
        if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
            // QSaveFile keeps its error for commit; the system's is at hand.
            writeError = errno != 0 ? errno : EIO;
            return false;
        }
        wroteSome = wroteSome || !bytes.empty();
        return true;
    };
    const bool produced = produce(sink);
    if (!produced || writeError != 0) {
        file.cancelWriting();
        return Failed(writeError != 0 ? SystemText(writeError) : std::string("the data could not be made"),
                      !inPlace || !wroteSome);
    }
    errno = 0;
    if (!file.commit()) {
        const int code = errno;
        const std::string reason = code != 0 ? SystemText(code) : file.errorString().toStdString();
        return Failed(reason, !inPlace);
    }
    if (!inPlace)
        SyncFolderOf(name);
    SaveFileResult result;
    result.saved = true;
    return result;
}

SaveFileResult SaveBytes(const std::string& path, std::string_view bytes, const SaveFileOptions& options)
{
    return SaveFile(path, [bytes](const SaveSink& sink) { return sink(bytes); }, options);
}

SaveFileResult SaveBytesFromWindow(const QString& path, const QByteArray& bytes)
{
    // The window must not freeze on a named pipe that nobody reads.
    SaveFileOptions options;
    options.waitForReader = false;
    return SaveBytes(QFile::encodeName(path).toStdString(),
                     std::string_view(bytes.constData(), std::size_t(bytes.size())), options);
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
