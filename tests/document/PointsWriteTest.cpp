#include "document/PointsFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/SaveFile.h"
#include "tests/document/PointsTestSupport.h"
#include "tests/support/Watchdog.h"

namespace {

// The definition the writer has to meet, spelt out with printf: the smallest
// "%.Pg", P from 6 to 17, that reads back to the same double.
std::string ShortestPrintf(double value)
{
    char text[64];
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FormatPointsNumber, WritesWhatSixDigitsHoldAsBeforeAndTheRestInFull)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {100, "100"},
        {0.5, "0.5"},
        {1e6, "1e+06"},
        {1e-5, "1e-05"},
        {0, "0"},
        {-0.0, "-0"},
        {123456, "123456"},
        {-2.25, "-2.25"},
        {0.0001, "0.0001"},
        {0.00015, "0.00015"},
        {1e15, "1e+15"},
        // Survey coordinates that six digits would round.
        {412345.678, "412345.678"},
        {5712345.01, "5712345.01"},
        {1234567, "1234567"},
        {123456789012.5, "123456789012.5"},
        {1.2345678e-5, "1.2345678e-05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},  // the only double near it
        // A power of two whose shortest form has 16 digits, yet "%.16g"
        // (the nearest 16 digits) does not read back: it takes 17.
        {std::ldexp(1.0, -44), "5.6843418860808015e-14"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatPointsNumber(c.value), c.text);
        if (std::isfinite(c.value)) {
            EXPECT_EQ(FormatPointsNumber(c.value), ShortestPrintf(c.value));
        }
    }
}

// Doubles of every magnitude and of the kinds points files hold, against
// the printf definition.
TEST(FormatPointsNumber, MatchesTheDefinitionOnManyValues)
{
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    for (int i = 0; i < 50000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
        values.push_back(double(std::int64_t(random() % 2000000001) - 1000000000) / 1000);  // millimetres
        values.push_back(std::ldexp(1.0, int(random() % 2098) - 1074));                     // powers of two
        values.push_back(std::uniform_real_distribution<double>(-1e4, 1e4)(random));
    }
    // Doubles exactly half way between two decimals of the shortest length,
    // where rounding has to go to the even digit: 2^50 + 0.25 is as near to
    // ...624.2 as to ...624.3.
    for (int j = 1; j < 2000; ++j) {
        values.push_back(std::ldexp(1.0, 50) + 0.25 * j);
        values.push_back(std::ldexp(1.0, 49) + 0.125 * j);
        values.push_back(-(std::ldexp(1.0, 53) - 2.0 * j));
        values.push_back(std::ldexp(1.0, 60) + 256.0 * j);
    }
    for (double value : values) {
        const std::string text = FormatPointsNumber(value);
        ASSERT_EQ(text, ShortestPrintf(value)) << std::hexfloat << value;
        double back = 0;
        ASSERT_TRUE(ExtractDouble(text, back));
        ASSERT_TRUE(SameBits(back, value)) << text;
    }
}

// Permissions do not bind root, so as root the save runs in a child process
// that has become nobody; anyone else saves as themselves.
bool SaveAsOrdinaryUser(const std::function<bool()>& save)
{
    if (::geteuid() != 0)
        return save();
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "no user nobody";
        return true;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot fork";
        return true;
    }
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        ::_exit(save() ? 1 : 0);
    }
    const Watchdog watchdog("the save as nobody in a child process", Watchdog::kProcessLimit);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2) {
        ADD_FAILURE() << "the save as nobody did not run";
        return true;
    }
    return WEXITSTATUS(status) == 1;
}

class WritePointsTest : public testing::Test {
protected:
    TemporaryFolder folder;
    std::string path = folder.File("points.txt");
};

TEST_F(WritePointsTest, WritesCountAndPointsWithLineFeeds)
{
    std::string message = "unchanged";
    ASSERT_TRUE(WritePoints(path, {100, 0.5, 1e6, 1e-5, 412345.678, -2}, &message));
    EXPECT_EQ(ReadFile(path), "3\n100,0.5\n1e+06,1e-05\n412345.678,-2\n");
    EXPECT_EQ(message, "unchanged");

    // An odd value left over is no point.
    ASSERT_TRUE(WritePoints(path, {1, 2, 3}));
    EXPECT_EQ(ReadFile(path), "1\n1,2\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"points.txt"});
}

TEST_F(WritePointsTest, SaveAndReopenKeepsEveryDoubleExactly)
{
    std::vector<double> points = {
        412345.678, 5712345.01, 0.1 + 0.2, 1.0 / 3, -0.0, 0, std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(), std::ldexp(1.0, -44), 1e-310, 9007199254740993.0, 1e22,
    };
    std::mt19937_64 random(7);
    while (points.size() < 20000) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            points.push_back(value);
    }
    ASSERT_TRUE(WritePoints(path, points));
    ASSERT_TRUE(CheckPointsFile(path));
    std::ifstream in(path);
    std::vector<double> back;
    ReadPoints(in, back);
    ASSERT_EQ(back.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        ASSERT_TRUE(SameBits(back[i], points[i])) << i << ": " << points[i] << " read as " << back[i];
}

TEST_F(WritePointsTest, ReplacesALongerFileWhole)
{
    WriteFile(path, std::string(100000, 'x'));
    ASSERT_TRUE(WritePoints(path, {1, 2}));
    EXPECT_EQ(ReadFile(path), "1\n1,2\n");
}

TEST_F(WritePointsTest, NewFileGetsTheUsualModeAndAnExistingOneKeepsItsOwn)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(WritePoints(path, {1, 2}));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);

    for (mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0600)}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(WritePoints(path, {3, 4}));
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
}

TEST_F(WritePointsTest, SavingThroughALinkReplacesTheFileItPointsTo)
{
    const std::string target = folder.File("real.txt");
    WriteFile(target, "old");
    const std::string link = folder.File("link.txt");
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
    ASSERT_TRUE(WritePoints(link, {1, 2}));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "1\n1,2\n");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

TEST_F(WritePointsTest, RelativePathWithoutFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const bool written = WritePoints("relative.txt", {5, 6});
    std::filesystem::current_path(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadFile(folder.File("relative.txt")), "1\n5,6\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"relative.txt"});
}

// Each way a save can fail: false, a message, and the file as it was.
TEST_F(WritePointsTest, NothingToSaveOrUnsaveableValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> refused = {{}, {1}, {1, nan}, {inf, 2}, {1, 2, 3, -inf}};
    for (const auto& points : refused) {
        SCOPED_TRACE(points.size());
        std::string message;
        EXPECT_FALSE(WritePoints(path, points, &message));
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(std::filesystem::exists(path));

        WriteFile(path, "old");
        EXPECT_FALSE(WritePoints(path, points));
        EXPECT_EQ(ReadFile(path), "old");
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_FALSE(WritePoints("", {1, 2}));
}

TEST_F(WritePointsTest, FolderThatDoesNotExist)
{
    const std::string missing = folder.File("no such folder") + "/points.txt";
    std::string message;
    EXPECT_FALSE(WritePoints(missing, {1, 2}, &message));
    EXPECT_NE(message.find(std::strerror(ENOENT)), std::string::npos) << message;
    // The caller names the file, once.
    EXPECT_EQ(message.find(missing), std::string::npos) << message;
    EXPECT_TRUE(folder.Names().empty());

    // A path under a regular file.
    WriteFile(path, "old");
    EXPECT_FALSE(WritePoints(path + "/points.txt", {1, 2}, &message));
    EXPECT_NE(message.find(std::strerror(ENOTDIR)), std::string::npos) << message;
    EXPECT_EQ(ReadFile(path), "old");
}

TEST_F(WritePointsTest, TargetThatIsAFolder)
{
    const std::string target = folder.File("taken");
    std::filesystem::create_directory(target);
    WriteFile(target + "/inside.txt", "kept");
    std::string message;
    EXPECT_FALSE(WritePoints(target, {1, 2}, &message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(ReadFile(target + "/inside.txt"), "kept");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"taken"});
}

// Where the folder cannot be written the file cannot be replaced; a file
// that may be written is then written in place, as editors do.
TEST_F(WritePointsTest, ReadOnlyFolder)
{
    const std::string readOnly = folder.File("read-only");
    std::filesystem::create_directory(readOnly);
    const std::string writable = readOnly + "/writable.txt";
    const std::string locked = readOnly + "/locked.txt";
    WriteFile(writable, "old text that is longer than the points");
    WriteFile(locked, "old");
    ASSERT_EQ(::chmod(writable.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);

    EXPECT_TRUE(SaveAsOrdinaryUser([&] { return WritePoints(writable, {1, 2}); }));
    EXPECT_EQ(ReadFile(writable), "1\n1,2\n");
    struct stat status {};
    ASSERT_EQ(::stat(writable.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666u);

    // Nobody may write the other: refused, untouched. A new file cannot be
    // made there either.
    EXPECT_FALSE(SaveAsOrdinaryUser([&] { return WritePoints(locked, {1, 2}); }));
    EXPECT_EQ(ReadFile(locked), "old");
    EXPECT_FALSE(SaveAsOrdinaryUser([&] { return WritePoints(readOnly + "/new.txt", {1, 2}); }));
    ::chmod(readOnly.c_str(), 0755);
    EXPECT_EQ(FolderNames(readOnly), (std::vector<std::string>{"locked.txt", "writable.txt"}));
}

// A save in place that fails says whether the file is still as it was.
TEST_F(WritePointsTest, AFailedSaveInPlaceTellsTheTruth)
{
    const std::string readOnly = folder.File("read-only");
    std::filesystem::create_directory(readOnly);
    const std::string writable = readOnly + "/writable.txt";
    const std::string old = "old text that the failed save must not claim to keep";
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    for (std::size_t before : {std::size_t(0), std::size_t(3) << 19}) {
        SCOPED_TRACE(before);
        ::chmod(readOnly.c_str(), 0755);
        WriteFile(writable, old);
        ASSERT_EQ(::chmod(writable.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
        // The child answers whether the result's word matches the file.
        EXPECT_TRUE(SaveAsOrdinaryUser([&] {
            const SaveFileResult result = SaveFile(writable, [before](const SaveSink& sink) {
                return before > 0 && sink(std::string(before, 'x')) && false;
            });
            return !result.saved && result.unchanged == (ReadFile(writable) == old);
        }));
    }
    ::chmod(readOnly.c_str(), 0755);
}

TEST_F(WritePointsTest, ReadOnlyFileIsNotReplaced)
{
    // In a folder anyone may write to, a rename could replace the file.
    WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    EXPECT_FALSE(SaveAsOrdinaryUser([&] { return WritePoints(path, {1, 2}); }));
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"points.txt"});
}

// A disk that fills up half way: the old file stays, no temporary remains.
TEST_F(WritePointsTest, WriteThatFailsHalfWay)
{
    WriteFile(path, "old text");
    std::vector<double> points(20000, 412345.678);

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    const bool written = WritePoints(path, points, &message);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(ReadFile(path), "old text");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"points.txt"});
}

// What is not a regular file is written through, never replaced.
TEST_F(WritePointsTest, APipeOrADeviceIsWrittenThrough)
{
    const std::string fifo = folder.File("points.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Watchdog watchdog("the named pipe's reader and writer");
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    std::string message;
    EXPECT_TRUE(WritePoints(fifo, {1, 2, 3, 4}, &message)) << message;
    reader.join();
    EXPECT_EQ(received, "2\n1,2\n3,4\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // The window does not wait for a reader that may never come.
    SaveFileOptions noWait;
    noWait.waitForReader = false;
    const SaveFileResult result = SavePointsFile(fifo, {1, 2}, noWait);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.unchanged);
    EXPECT_EQ(result.reason, "no program is reading from the named pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    EXPECT_TRUE(WritePoints("/dev/null", {1, 2}, &message)) << message;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"points.fifo"});
}

// Saving as root a file that belongs to someone else keeps its owner.
TEST_F(WritePointsTest, TheOwnerStaysWhereTheSaverMayKeepIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can save a file that belongs to someone else";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    WriteFile(path, "old");
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WritePoints(path, {1, 2}));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody->pw_uid);
    EXPECT_EQ(status.st_gid, nobody->pw_gid);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), "1\n1,2\n");
}

} // namespace
