// What a save does when the disk fills, the producer gives up, the caller
// cancels, a named pipe's reader stops or never reads, and what becomes of
// the target's mode, owner and links.
#include "document/SaveFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/document/PointsTestSupport.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/Watchdog.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::size_t kMiB = std::size_t(1) << 20;

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char('a' + random() % 26);
    return bytes;
}

// Points whose file is about `bytes` long: each point's line is
// "412345.678,-2\n", 14 bytes.
std::vector<double> PointsOfAbout(std::size_t bytes)
{
    std::vector<double> points;
    for (std::size_t i = 0; i < bytes / 14; ++i) {
        points.push_back(412345.678);
        points.push_back(-2);
    }
    return points;
}

// ---------------------------------------------------------------------------
// A full disk

class FullDiskTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!disk.Mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Problem();
    }
    SmallDisk disk{kMiB};
    std::string path = disk.File("points.txt");
    const std::string old = RandomBytes(288 * 1024, 1);
};

// Qt 6.4's QSaveFile keeps up to 16 KiB in a buffer and can report success
// for a commit whose last write failed, renaming an empty file over the old
// one: outputs below and above that size, with nothing and with a little
// free space.
TEST_F(FullDiskTest, ASaveThatDoesNotFitLeavesTheOldFileAndSaysWhy)
{
    struct Case {
        const char* name;
        std::size_t outputBytes;
        std::uint64_t free;
    };
    const Case cases[] = {
        {"11 kB on a full disk", 11000, 0},
        {"15 kB with a block free", 15000, 4096},
        {"300 kB with 64 kB free", 300000, 64 * 1024},
        {"700 kB with 200 kB free", 700000, 200 * 1024},
    };
    WriteFile(path, old);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(disk.File("filler"));
        ASSERT_TRUE(disk.FillLeaving(c.free));
        const std::vector<double> points = PointsOfAbout(c.outputBytes);
        const SaveFileResult results[] = {
            SaveBytes(path, RandomBytes(c.outputBytes, 2)),
            SavePointsFile(path, points),
            SavePointsFile(path, points, WindowSaveOptions()),
        };
        for (const SaveFileResult& result : results) {
            EXPECT_FALSE(result.saved);
            EXPECT_TRUE(result.unchanged);
            EXPECT_EQ(result.reason, std::strerror(ENOSPC));
        }
        EXPECT_TRUE(ReadFile(path) == old) << "the old file changed";
        EXPECT_EQ(FolderNames(disk.Path()), (std::vector<std::string>{"filler", "points.txt"}));

        // The same save fits once there is room: the disk was the reason.
        std::filesystem::remove(disk.File("filler"));
        EXPECT_TRUE(SavePointsFile(path, points).saved);
        WriteFile(path, old);
    }
}

// A disk that fills only after the first megabyte of the save.
TEST_F(FullDiskTest, FillingAfterTheFirstMegabyteLeavesTheOldFile)
{
    SmallDisk large(4 * kMiB);
    const std::string target = large.File("points.txt");
    WriteFile(target, old);
    ASSERT_TRUE(large.FillLeaving(kMiB + 256 * 1024));
    const SaveFileResult result = SavePointsFile(target, PointsOfAbout(3 * kMiB));
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.unchanged);
    EXPECT_EQ(result.reason, std::strerror(ENOSPC));
    EXPECT_TRUE(ReadFile(target) == old) << "the old file changed";
    EXPECT_EQ(FolderNames(large.Path()), (std::vector<std::string>{"filler", "points.txt"}));
}

// ---------------------------------------------------------------------------
// A producer that gives up, a caller that cancels

class StoppedSaveTest : public testing::Test {
protected:
    TemporaryFolder folder;
    std::string path = folder.File("points.txt");
    const std::string old = RandomBytes(100000, 3);
};

TEST_F(StoppedSaveTest, AfterTheFirstMegabyteTheOldFileIsUnchanged)
{
    struct Case {
        const char* name;
        bool producerFails;  // else the caller cancels
        std::size_t cancelAfterPieces;
        std::string reason;
    };
    const Case cases[] = {
        {"the producer fails", true, 0, "the data could not be made"},
        {"cancelled after 1.5 MiB", false, 3, "the save was cancelled"},
        {"cancelled once everything is written", false, 6, "the save was cancelled"},
    };
    const std::string piece = RandomBytes(kMiB / 2, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, old);
        std::size_t pieces = 0;
        SaveFileOptions options;
        options.cancelled = [&] { return !c.producerFails && pieces >= c.cancelAfterPieces; };
        const SaveFileResult result = SaveFile(
            path,
            [&](const SaveSink& sink) {
                for (int i = 0; i < 6; ++i) {
                    if (!sink(piece))
                        return false;
                    ++pieces;
                }
                return !c.producerFails;
            },
            options);
        EXPECT_FALSE(result.saved);
        EXPECT_TRUE(result.unchanged);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_TRUE(ReadFile(path) == old) << "the old file changed";
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"points.txt"});
    }

    // A new file that is cancelled is not made at all.
    SaveFileOptions cancelled;
    cancelled.cancelled = [] { return true; };
    EXPECT_FALSE(SaveBytes(folder.File("new.txt"), piece, cancelled).saved);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"points.txt"});
}

// ---------------------------------------------------------------------------
// Named pipes

// A reader that goes away must not kill the saver with SIGPIPE; the window
// ignores the signal the way this does.
class PipeTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = ::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    void TearDown() override { ::signal(SIGPIPE, m_previous); }

    TemporaryFolder folder;
    std::string fifo = folder.File("points.fifo");
    Watchdog watchdog{"a save into a named pipe", std::chrono::seconds(5)};

private:
    void (*m_previous)(int) = SIG_DFL;
};

// Opens the pipe for reading at once; blocking reads then.
int OpenReader(const std::string& fifo)
{
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads `count` bytes (fewer at the end of the data), waiting for a writer
// that has not come yet; `pause` between reads.
std::string ReadSome(int fd, std::size_t count, milliseconds pause = milliseconds(0))
{
    std::string got;
    bool started = false;
    char buffer[65536];
    while (got.size() < count) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n > 0) {
            got.append(buffer, std::size_t(n));
            started = true;
            std::this_thread::sleep_for(pause);
        } else if (n == 0 && started) {
            break;
        } else {
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    return got;
}

TEST_F(PipeTest, AReaderThatStopsReadingIsAClearFailure)
{
    const std::string bytes = RandomBytes(kMiB, 5);
    for (bool waitForReader : {true, false}) {
        SCOPED_TRACE(waitForReader ? "waiting for a reader" : "the window's options");
        const int reader = OpenReader(fifo);
        ASSERT_GE(reader, 0);
        std::string received;
        std::thread head([&] {
            received = ReadSome(reader, 100);
            ::close(reader);
        });
        SaveFileOptions options = waitForReader ? SaveFileOptions() : WindowSaveOptions();
        const SaveFileResult result = SaveBytes(fifo, bytes, options);
        head.join();
        EXPECT_FALSE(result.saved);
        EXPECT_FALSE(result.unchanged);
        EXPECT_EQ(result.reason, "the program reading the named pipe stopped reading");
        EXPECT_EQ(received, bytes.substr(0, 100));
    }
}

TEST_F(PipeTest, AReaderThatReadsNothingIsGivenUpAfterTheStallLimit)
{
    const int reader = OpenReader(fifo);
    ASSERT_GE(reader, 0);
    SaveFileOptions options = WindowSaveOptions();
    options.stallTimeout = milliseconds(200);
    const auto start = steady_clock::now();
    const SaveFileResult result = SaveBytes(fifo, RandomBytes(kMiB, 6), options);
    const auto waited = steady_clock::now() - start;
    ::close(reader);
    EXPECT_FALSE(result.saved);
    EXPECT_NE(result.reason.find("nothing took the data for 200 ms"), std::string::npos) << result.reason;
    // It did wait for the reader before it gave up.
    EXPECT_GE(waited, milliseconds(200));
}

// A reader that is slow but steady is waited for, however long the whole
// save takes: the limit counts from the last byte taken.
TEST_F(PipeTest, ASlowReaderIsWaitedFor)
{
    const int reader = OpenReader(fifo);
    ASSERT_GE(reader, 0);
    const std::string bytes = RandomBytes(kMiB / 2, 7);
    std::string received;
    std::thread slow([&] {
        received = ReadSome(reader, bytes.size() + 1, milliseconds(40));
        ::close(reader);
    });
    SaveFileOptions options = WindowSaveOptions();
    options.stallTimeout = milliseconds(200);
    const SaveFileResult result = SaveBytes(fifo, bytes, options);
    slow.join();
    EXPECT_TRUE(result.saved) << result.reason;
    EXPECT_EQ(received, bytes);
}

TEST_F(PipeTest, ASaveWaitingOnAPipeCanBeCancelled)
{
    const int reader = OpenReader(fifo);
    ASSERT_GE(reader, 0);
    SaveFileOptions options = WindowSaveOptions();  // a stall limit of 5 s
    const auto cancelAt = steady_clock::now() + milliseconds(100);
    options.cancelled = [cancelAt] { return steady_clock::now() >= cancelAt; };
    const SaveFileResult result = SaveBytes(fifo, RandomBytes(kMiB, 8), options);
    ::close(reader);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "the save was cancelled");
    EXPECT_LT(steady_clock::now() - cancelAt, std::chrono::seconds(3));
}

// ---------------------------------------------------------------------------
// Modes, owners and links

class SavedModeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An ordinary user may not replace a read-only file at all.
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root saves a read-only file";
    }
    TemporaryFolder folder;
    std::string path = folder.File("points.txt");
};

TEST_F(SavedModeTest, RootKeepsTheWholeModeAndTheOwner)
{
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    struct Case {
        mode_t mode;
        bool ownedByNobody;  // a change of owner clears set-id bits
    };
    const Case cases[] = {
        {0444, false}, {0400, false}, {0000, false}, {04755, false}, {02755, false}, {01777, false},
        {01644, false}, {0640, false}, {06755, false}, {04755, true}, {02750, true}, {0444, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.ownedByNobody ? " of nobody" : ""));
        WriteFile(path, "old");
        if (c.ownedByNobody) {
            ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const SaveFileResult result = SaveBytes(path, "new");
        EXPECT_TRUE(result.saved) << result.reason;
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(status.st_uid, c.ownedByNobody ? nobody->pw_uid : 0u);
        EXPECT_EQ(ReadFile(path), "new");
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(folder.Names().empty());
}

TEST_F(SavedModeTest, ALinkedFileThroughItsSymbolicLink)
{
    const std::string real = folder.File("real.txt");
    const std::string link = folder.File("link.txt");
    WriteFile(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
    ASSERT_TRUE(SaveBytes(link, "new").saved);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "new");
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// The replace is atomic, so the saved name gets a new file and every other
// hard link keeps the old content.
TEST(SaveLinks, AHardLinkKeepsTheOldContent)
{
    TemporaryFolder folder;
    const std::string path = folder.File("points.txt");
    const std::string other = folder.File("other.txt");
    WriteFile(path, "old");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(other.c_str(), &before), 0);
    ASSERT_TRUE(SaveBytes(path, "new").saved);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ReadFile(other), "old");
    struct stat saved {};
    struct stat kept {};
    ASSERT_EQ(::stat(path.c_str(), &saved), 0);
    ASSERT_EQ(::stat(other.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_NE(saved.st_ino, before.st_ino);
    EXPECT_EQ(saved.st_nlink, 1u);
    EXPECT_EQ(kept.st_nlink, 1u);
}

} // namespace
