#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// What a regular file was when the document last read or wrote it, so that
// a save can tell whether someone else (another window, another program)
// has changed it since.
struct FileStamp {
    // False for what is not a regular file, or a file that is gone.
    bool regular = false;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    // Of the bytes read or written; empty when not known.
    QByteArray hash;

    // Size, modification time and identity alike: nobody has written it.
    bool SameFile(const FileStamp& other) const
    {
        return regular && other.regular && size == other.size && modifiedNs == other.modifiedNs
               && inode == other.inode && device == other.device;
    }
};

// The file's size, time and identity, without its hash. Not regular when it
// cannot be found, or is a pipe, a device or a folder.
FileStamp StatFile(const QString& path);

// The hash the stamps compare, over bytes handed in pieces of any size: the
// same bytes give the same hash however they are cut. A change is what it
// must find, not an attacker, so it is a fast 64-bit mix of four lanes (the
// file is read once more after opening it, and that must cost little
// beside the reading itself), not a cryptographic hash.
class FileHasher {
public:
    void Add(std::string_view bytes);
    QByteArray Result() const;

private:
    void Mix(const unsigned char* block);

    std::uint64_t m_lanes[4] = {0x9E3779B185EBCA87u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                                0x85EBCA77C2B2AE63u};
    unsigned char m_tail[32] = {};
    std::size_t m_tailSize = 0;
    std::uint64_t m_length = 0;
};

// The hash of the file's bytes; empty when it cannot be read, or when
// `cancelled` says stop (asked between blocks).
QByteArray HashFile(const QString& path, const std::function<bool()>& cancelled = {});

// Whether the file at `path` still holds what `stamp` recorded. A file that
// kept its size but not its time or identity (touched, or written anew
// with the same bytes) is read and hashed; `cancelled` can stop that, and
// `stopped` then says so (the answer is Changed).
enum class DiskState { Unchanged, Changed, Gone };
DiskState CompareWithDisk(const QString& path, const FileStamp& stamp, const std::function<bool()>& cancelled,
                          bool* stopped);
