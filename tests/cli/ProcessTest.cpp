// The installed program as a script runs it: a real process with its exit
// status, a pipe on standard input, and no display at all.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/MeasuredChild.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/Watchdog.h"

extern char** environ;

namespace {

struct ProcessRun {
    int status = -1;
    std::string out;
    std::string err;
    long peakKilobytes = 0;
};

// The environment of this process without any way to reach a display.
std::vector<std::string> HeadlessEnvironment()
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        bool drop = false;
        for (const char* name : {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="})
            drop = drop || variable.rfind(name, 0) == 0;
        if (!drop)
            variables.push_back(variable);
    }
    return variables;
}

constexpr int kProcessSeconds = 8;

// Runs halvemorrin-fit with `input` arriving through a pipe, or with the
// file `inputFile` as standard input; measure: its own peak memory too.
ProcessRun RunProcess(const std::vector<std::string>& arguments, const std::string& input = "",
                      const std::string& inputFile = "", bool measure = false)
{
    TemporaryFolder folder;
    const std::string outPath = folder.File("out");
    const std::string errPath = folder.File("err");
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    const int in = inputFile.empty() ? pipeEnds[0] : ::open(inputFile.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    std::vector<std::string> argv = {HALVEMORRIN_FIT_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t child = StartMeasuredChild(argv, HeadlessEnvironment(), in, out, err, measure);
    ::close(pipeEnds[0]);
    if (in != pipeEnds[0])
        ::close(in);
    ::close(out);
    ::close(err);
    if (child < 0) {
        ::close(pipeEnds[1]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    // The program may stop reading long before the input ends, and it stops
    // at its exit until the wait lets it go: the input is written meanwhile.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&input, end = pipeEnds[1]] {
        std::size_t written = 0;
        while (written < input.size()) {
            const ssize_t n = ::write(end, input.data() + written, input.size() - written);
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        ::close(end);
    });
    // No run may hold up the suite: a program that waits for ever (on a pipe
    // nobody writes) is stopped after a few seconds, and the test fails.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool stopped = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_for(lock, std::chrono::seconds(kProcessSeconds), [&] { return done; })) {
            stopped = true;
            ::kill(child, SIGKILL);
        }
    });
    const MeasuredChild measured = WaitMeasuredChild(child);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    writer.join();
    EXPECT_FALSE(stopped) << argv[0] << " did not end within " << kProcessSeconds << " s";
    ::signal(SIGPIPE, previous);
    ProcessRun run;
    run.status = measured.status;
    run.peakKilobytes = measured.peakKilobytes;
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

const std::string kEllipse = GeneratedText(TestPointsEllipse(0, 100, 50, 25, 0.5), 40, 1, 5);

TEST(Process, ExitStatusesOfTheProgram)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int status;
    };
    const Case cases[] = {
        {{"--shape", "ellipse", "-"}, kEllipse, 0},
        {{"--generate", "line", "--seed", "1"}, "", 0},
        {{"--help"}, "", 0},
        {{"-"}, "2\n1,1\n1,5\n", 1},
        {{"--shape", "ellipse", "-"}, "2\n1,1\n1,5\n", 1},
        {{"--shape", "hexagon", "-"}, "", 2},
        {{"/no/such/points.txt"}, "", 2},
        {{"-"}, "two\n1,1\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProcessRun run = RunProcess(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.empty(), c.status != 2) << run.err;
    }
}

TEST(Process, PipedInputGivesTheInProcessReport)
{
    const ProcessRun run = RunProcess({"--shape", "ellipse", "--verbosity", "2", "-"}, kEllipse);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, RunCommand({"--shape", "ellipse", "--verbosity", "2", "-"}, kEllipse).out);
}

TEST(Process, PlotsWithoutADisplay)
{
    TemporaryFolder folder;
    for (const char* name : {"plot.png", "plot.svg", "plot.pdf"}) {
        const std::string path = folder.File(name);
        const ProcessRun run = RunProcess({"--shape", "ellipse", "--plot", path, "-"}, kEllipse);
        EXPECT_EQ(run.status, 0) << name;
        // Not even Qt's notes about the missing session reach the user.
        EXPECT_EQ(run.err, "") << name;
    }
    const QImage image(QString::fromStdString(folder.File("plot.png")), "PNG");
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_NE(ReadFile(folder.File("plot.svg")).find("viewBox=\"0 0 800 600\""), std::string::npos);
}

// Input that never ends, or is no points file at all, ends the program at
// its first bad line, whatever its size, in bounded memory: a line may hold
// at most a megabyte.
TEST(Process, EndlessOrHugeInputEndsEarlyInLittleMemory)
{
    TemporaryFolder folder;
    const std::string sparse = folder.File("sparse.txt");
    {
        std::ofstream create(sparse);
    }
    std::filesystem::resize_file(sparse, std::uint64_t(64) << 30);  // 64 GB of NUL bytes, on no disk
    std::string random(std::size_t(8) << 20, '\0');
    std::mt19937 generator(1);
    for (char& c : random)
        c = char(generator());

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string inputFile;
        std::string message;
    };
    const Case cases[] = {
        {"/dev/zero on standard input", {"-"}, "", "/dev/zero",
         "halvemorrin-fit: standard input: not a points file: line 1: the line is longer than 1048576 bytes"},
        {"a sparse file of 64 GB", {sparse}, "", "",
         "halvemorrin-fit: " + sparse + ": not a points file: line 1: the line is longer than 1048576 bytes"},
        {"a line of 50 MB", {"-"}, "2\n1," + std::string(std::size_t(50) << 20, '5'), "",
         "halvemorrin-fit: standard input: not a points file: line 2: the line is longer than 1048576 bytes"},
        {"random bytes", {"-"}, random, "", "halvemorrin-fit: standard input: not a points file: line 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessRun run = RunProcess(c.arguments, c.input, c.inputFile, true);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_LT(run.peakKilobytes, 100 * 1024) << "peak " << run.peakKilobytes << " kB";
    }
}

// Writes `text` into the named pipe at `path` once a reader has opened it;
// gives up after a few seconds when none does.
std::thread FeedNamedPipe(const std::string& path, const std::string& text)
{
    return std::thread([path, text] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProcessSeconds);
        int fd = -1;
        while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // In pieces, so that two readers would each get some of it.
        for (std::size_t at = 0; at < text.size(); at += 97) {
            if (::write(fd, text.data() + at, std::min<std::size_t>(97, text.size() - at)) < 0)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::close(fd);
    });
}

// A named pipe given twice is one stream: its first mention reads all of
// it, the second is refused with a message that names it, and no fit is
// made of part of the points.
TEST(Process, ANamedPipeGivenTwiceIsReadOnce)
{
    TemporaryFolder folder;
    const std::string pipe = folder.File("points.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string report = RunCommand({"--shape", "ellipse", "-"}, kEllipse).out;
    const std::string refusal = "halvemorrin-fit: " + pipe +
                                ": not read again: the same named pipe as file 1, which can be read only once\n";
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    for (const char* jobs : {"2", "1"}) {
        SCOPED_TRACE(jobs);
        std::thread feeder = FeedNamedPipe(pipe, kEllipse);
        const ProcessRun run = RunProcess({"--shape", "ellipse", "--jobs", jobs, pipe, pipe});
        feeder.join();
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "==> " + pipe + " <==\n" + report);
        EXPECT_EQ(run.err, refusal);
    }
    {
        std::thread feeder = FeedNamedPipe(pipe, kEllipse);
        const ProcessRun run = RunProcess({"--shape", "ellipse", "--json", pipe, pipe});
        feeder.join();
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 2u) << run.out;
        EXPECT_NE(lines[0].find("\"status\": \"converged\""), std::string::npos) << lines[0].substr(0, 200);
        EXPECT_EQ(lines[1].rfind("{\"file\": \"" + pipe + "\", \"error\": \"" + pipe + ": not read again", 0), 0u)
            << lines[1];
        EXPECT_EQ(run.err, refusal);
    }
    ::signal(SIGPIPE, previous);

    // Standard input and its other name.
    const ProcessRun run = RunProcess({"--shape", "ellipse", "-", "/dev/stdin"}, kEllipse);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "==> standard input <==\n" + report);
    EXPECT_EQ(run.err, "halvemorrin-fit: /dev/stdin: not read again: the same named pipe as file 1 (standard "
                       "input), which can be read only once\n");
}

// Generating onto a disk that cannot take the points: exit status 2, the
// reason, and the old file as it was, whether the points would have fitted
// in Qt's 16 KiB write buffer or not.
TEST(Process, GeneratingOntoAFullDiskKeepsTheOldFile)
{
    const Watchdog watchdog("halvemorrin-fit --out onto a full disk", std::chrono::seconds(20));
    SmallDisk disk(std::uint64_t(1) << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Problem();
    const std::string path = disk.File("points.txt");
    std::string old(288 * 1024, '\0');
    std::mt19937 generator(2);
    for (char& c : old)
        c = char('0' + generator() % 10);
    WriteFile(path, old);
    ASSERT_TRUE(disk.FillLeaving(0));

    for (const char* count : {"10", "400", "20000"}) {
        SCOPED_TRACE(count);
        const ProcessRun run = RunProcess({"--generate", "circle", "--seed", "3", "--count", count, "--out", path});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "halvemorrin-fit: " + path + ": cannot write the file: " + std::strerror(ENOSPC) + "\n");
        EXPECT_TRUE(ReadFile(path) == old) << "the old file changed";
        EXPECT_EQ(FolderNames(disk.Path()), (std::vector<std::string>{"filler", "points.txt"}));
    }
}

} // namespace
