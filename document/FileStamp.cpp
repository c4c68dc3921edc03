#include "document/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

FileStamp StatFile(const QString& path)
{
    FileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.regular = true;
    stamp.size = std::int64_t(info.st_size);
    stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + std::int64_t(info.st_mtim.tv_nsec);
    stamp.inode = std::uint64_t(info.st_ino);
    stamp.device = std::uint64_t(info.st_dev);
    return stamp;
}

QByteArray HashFile(const QString& path, const std::function<bool()>& cancelled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    FileHasher hasher;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (cancelled && cancelled())
            return {};
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            return {};
        if (read == 0)
            break;
        hasher.Add(std::string_view(block.constData(), std::size_t(read)));
    }
    return hasher.Result();
}

DiskState CompareWithDisk(const QString& path, const FileStamp& stamp, const std::function<bool()>& cancelled,
                          bool* stopped)
{
    if (stopped != nullptr)
        *stopped = false;
    const FileStamp now = StatFile(path);
    if (!now.regular)
        return QFile::exists(path) ? DiskState::Changed : DiskState::Gone;
    if (now.SameFile(stamp))
        return DiskState::Unchanged;
    if (now.size != stamp.size || stamp.hash.isEmpty())
        return DiskState::Changed;
    const QByteArray hash = HashFile(path, cancelled);
    if (hash.isEmpty()) {
        if (stopped != nullptr && cancelled && cancelled())
            *stopped = true;
        return DiskState::Changed;
    }
    return hash == stamp.hash ? DiskState::Unchanged : DiskState::Changed;
}
