/*
 * Tells whether a file on disk still holds what a stamp recorded, trying cheap evidence before
 * reading the contents. StatFile gives size, time and identity; CompareWithDisk settles on those
 * where it can and calls HashFile only when the size matches but the time or identity does not.
 * HashFile streams the file through a FileHasher, which mixes 32-byte blocks into four running
 * lanes and keeps the unfinished rest in m_tail until more bytes or Result come.
 */
#include "document/FileStamp.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

FileStamp StatFile(const QString& path)
{
    FileStamp stamp;
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is stamped as its target. On
    // failure the stamp keeps its defaults, with regular false.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.regular = true;
    stamp.size = std::int64_t(info.st_size);
    stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + std::int64_t(info.st_mtim.tv_nsec);
    stamp.inode = std::uint64_t(info.st_ino);
    stamp.device = std::uint64_t(info.st_dev);
    return stamp;
}

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9u;

std::uint64_t RotateLeft(std::uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

// Copied with memcpy because p may have any alignment. The word has the machine's byte order, so
// hashes agree only between machines of the same order.
std::uint64_t Load(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word)
{
    return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

} // namespace

void FileHasher::Mix(const unsigned char* block)
{
    for (int i = 0; i < 4; ++i)
        m_lanes[i] = Round(m_lanes[i], Load(block + 8 * i));
}

void FileHasher::Add(std::string_view bytes)
{
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    m_length += left;
    // Blocks must start at multiples of 32 in the whole stream, not in each piece. After 20 bytes,
    // a second piece of 20 gives 12 to complete the block and leaves 8 for the new tail.
    if (m_tailSize > 0) {
        const std::size_t take = std::min(left, sizeof m_tail - m_tailSize);
        std::memcpy(m_tail + m_tailSize, p, take);
        m_tailSize += take;
        p += take;
        left -= take;
        // The piece is used up here; going on would mix a partly filled block and drop the tail.
        if (m_tailSize < sizeof m_tail)
            return;
        Mix(m_tail);
        m_tailSize = 0;
    }
    for (; left >= sizeof m_tail; p += sizeof m_tail, left -= sizeof m_tail)
        Mix(p);
    std::memcpy(m_tail, p, left);
    m_tailSize = left;
}

// Works on a copy of the state, so more bytes may be added afterwards. The tail is folded in byte
// by byte.
QByteArray FileHasher::Result() const
{
    std::uint64_t h = RotateLeft(m_lanes[0], 1) + RotateLeft(m_lanes[1], 7) + RotateLeft(m_lanes[2], 12)
                      + RotateLeft(m_lanes[3], 18);
    h ^= m_length * kPrime3;
    for (std::size_t i = 0; i < m_tailSize; ++i)
        h = RotateLeft(h ^ (std::uint64_t(m_tail[i]) * kPrime3), 11) * kPrime1;
    // Every input bit reaches every output bit.
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

QByteArray HashFile(const QString& path, const std::function<bool()>& cancelled)
{
    QFile file(path);
    // Failure is an empty array, while an empty file still gives an eight-byte hash, so the two
    // cannot be confused.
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
    // Something other than a regular file at the path, such as a folder, counts as Changed, not
    // Gone.
    if (!now.regular)
        return QFile::exists(path) ? DiskState::Changed : DiskState::Gone;
    if (now.SameFile(stamp))
        return DiskState::Unchanged;
    // Another size means other bytes, and without a recorded hash there is nothing to compare a
    // new one with.
    if (now.size != stamp.size || stamp.hash.isEmpty())
        return DiskState::Changed;
    const QByteArray hash = HashFile(path, cancelled);
    if (hash.isEmpty()) {
        // An empty hash does not tell a read error from a stop, so the callback is asked again; it
        // has to keep answering true once it has said stop.
        if (stopped != nullptr && cancelled && cancelled())
            *stopped = true;
        return DiskState::Changed;
    }
    return hash == stamp.hash ? DiskState::Unchanged : DiskState::Changed;
}
