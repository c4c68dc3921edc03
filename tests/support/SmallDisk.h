#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A tmpfs of a given size of its own, so that a test can fill a disk and
// see what a save does on it. Mounting needs root; Mounted() says whether
// it worked and Problem() why not, for GTEST_SKIP.
class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t bytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvemorrin-disk-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            m_problem = std::strerror(errno);
            return;
        }
        m_path = pattern;
        const std::string size = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", m_path.c_str(), "tmpfs", 0, size.c_str()) == 0)
            m_mounted = true;
        else
            m_problem = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Problem() const { return m_problem; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

    std::uint64_t FreeBytes() const
    {
        struct statvfs status {};
        if (::statvfs(m_path.c_str(), &status) != 0)
            return 0;
        return std::uint64_t(status.f_bavail) * status.f_frsize;
    }

    // Writes the file "filler" until no more than `left` bytes are free;
    // true when that is so.
    bool FillLeaving(std::uint64_t left) const
    {
        const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const char zeros[4096] = {};
        while (FreeBytes() > left) {
            const std::uint64_t piece = std::min<std::uint64_t>(sizeof zeros, FreeBytes() - left);
            if (::write(fd, zeros, std::size_t(piece)) <= 0)
                break;
        }
        ::close(fd);
        return FreeBytes() <= left;
    }

private:
    std::string m_path;
    std::string m_problem;
    bool m_mounted = false;
};
