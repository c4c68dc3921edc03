// The installed program as a script runs it: a real process with its exit
// status, a pipe on standard input, and no display at all.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/CliTestSupport.h"

extern char** environ;

namespace {

struct ProcessRun {
    int status = -1;
    std::string out;
    std::string err;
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

// Runs halvemorrin-fit with `input` arriving through a pipe.
ProcessRun RunProcess(const std::vector<std::string>& arguments, const std::string& input = "")
{
    TemporaryFolder folder;
    const std::string outPath = folder.File("out");
    const std::string errPath = folder.File("err");
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argv = {HALVEMORRIN_FIT_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (std::string& argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<std::string> environment = HeadlessEnvironment();
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);

    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, argvPointers[0], &actions, nullptr, argvPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    if (spawned != 0) {
        ::close(pipeEnds[1]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = ::write(pipeEnds[1], input.data() + written, input.size() - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    ::close(pipeEnds[1]);

    int status = 0;
    ::waitpid(child, &status, 0);
    ProcessRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

} // namespace
