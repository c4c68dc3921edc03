// --generate: the Generate dialog's generators and defaults, repeatable
// with a seed, to standard output or into a file that is replaced whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "document/PointsFile.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// Runs the command with --generate and compares what it prints or writes with GeneratedText for
// the same figure, count, error and seed, or with a second run of the command. A fixed seed is
// what makes such exact comparisons possible. The tests that write files each work in their own
// TemporaryFolder and finish by comparing its list of names, so a stray file left by a success or
// a refusal shows up. No test depends on another having run before it.
TEST(Generate, ASeedRepeatsTheGeneratorsOwnOutputExactly)
{
    // The circle given 1,2,3,4,5 expects a figure built from 1, 2 and 3 alone, so surplus
    // parameters must not change the output. 4294967295 is the largest 32-bit unsigned seed. The
    // case of count 0 needs no seed, because with no points nothing random is printed.
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    // The dialog's defaults: 20 points, parameters 0, 100, 50, 25, 0.5, error 1.
    const Case cases[] = {
        {{"--generate", "line", "--seed", "42"}, GeneratedText(TestPointsLine(0, 100), 20, 1, 42)},
        {{"--generate", "circle", "--seed", "42"}, GeneratedText(TestPointsCircle(0, 100, 50), 20, 1, 42)},
        {{"--generate", "ellipse", "--seed", "42"},
         GeneratedText(TestPointsEllipse(0, 100, 50, 25, 0.5), 20, 1, 42)},
        {{"--generate", "ellipse", "--seed", "7", "--count", "300", "--params", "-5,6,70,8,7", "--error", "0.25"},
         GeneratedText(TestPointsEllipse(-5, 6, 70, 8, 7), 300, 0.25, 7)},
        {{"--generate", "circle", "--seed=4294967295", "--params=1,2,3,4,5", "--error=0", "--count=3"},
         GeneratedText(TestPointsCircle(1, 2, 3), 3, 0, 4294967295u)},
        {{"--generate", "line", "--count", "0"}, "0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandRun first = RunCommand(c.arguments);
        const CommandRun second = RunCommand(c.arguments);
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(first.err, "");
        EXPECT_EQ(first.out, c.expected);
        EXPECT_EQ(second.out, first.out);
        EXPECT_TRUE(CheckPointsText(first.out));
    }
    // The comparisons above would also hold if the seed were ignored on both sides; two different
    // seeds must therefore give different text.
    EXPECT_NE(RunCommand({"--generate", "line", "--seed", "1"}).out,
              RunCommand({"--generate", "line", "--seed", "2"}).out);
}

TEST(Generate, GeneratedPointsFitBackToTheirFigure)
{
    // Error 0 leaves no scatter, which is why the fit below can be held to 1e-6.
    const CommandRun points = RunCommand({"--generate", "ellipse", "--seed", "3", "--count", "500", "--error", "0"});
    ASSERT_EQ(points.status, 0);
    const CommandRun fit = RunCommand({"--shape", "ellipse", "--verbosity", "0", "-"}, points.out);
    EXPECT_EQ(fit.status, 0);
    const std::vector<std::string> lines = Lines(fit.out);
    const double expected[5] = {0, 100, 50, 25, 0.5};
    ASSERT_EQ(lines.size(), 5u) << fit.out;
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(std::stod(lines[std::size_t(j)]), expected[j], 1e-6) << j;
}

TEST(Generate, OutWritesTheSameTextIntoTheFile)
{
    TemporaryFolder folder;
    const std::string path = folder.File("points.txt");
    const CommandRun toFile = RunCommand({"--generate", "circle", "--seed", "9", "--out", path});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(toFile.err, "");
    EXPECT_EQ(ReadFile(path), RunCommand({"--generate", "circle", "--seed", "9"}).out);

    // Replacing keeps the file's permissions and leaves nothing else behind.
    ::chmod(path.c_str(), 0640);
    // A line now replaces the circle written above, so text left over from the first run would
    // show in the next comparison.
    EXPECT_EQ(RunCommand({"--generate", "line", "--seed", "9", "--out", path}).status, 0);
    EXPECT_EQ(ReadFile(path), RunCommand({"--generate", "line", "--seed", "9"}).out);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds. A new file under the common umask
    // 022 would have 0644, so 0640 shows that the old mode was carried over.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"points.txt"});
}

TEST(Generate, ParametersThatOverflowAreRefusedAndNothingIsWritten)
{
    const CommandRun run = RunCommand({"--generate", "circle", "--params", "0,0,1e200", "--seed", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 tests only whether the message starts this way; the coordinate that
    // follows is left open. The 20 is the default count.
    EXPECT_EQ(run.err.rfind("halvemorrin-fit: no points were generated: the figure's parameters are too large: "
                            "point 1 of 20 would be x ",
                            0),
              0u)
        << run.err;

    TemporaryFolder folder;
    const std::string kept = folder.File("kept.txt");
    WriteFile(kept, "1\n1,2\n");
    // Without a seed, the refusal has to hold whichever points are drawn. One run aims at an
    // existing file and the next at a new name, so neither overwriting nor creating may happen.
    EXPECT_EQ(RunCommand({"--generate", "line", "--params", "1e307", "--out", kept}).status, 2);
    EXPECT_EQ(RunCommand({"--generate", "line", "--params", "1e307", "--out", folder.File("new.txt")}).status, 2);
    EXPECT_EQ(ReadFile(kept), "1\n1,2\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"kept.txt"});
}

TEST(Generate, AFileThatCannotBeWrittenIsLeftAlone)
{
    TemporaryFolder folder;
    // None of the parent folders exist, and the empty list of names below shows that the command
    // does not create them.
    const std::string missing = folder.File("no/such/folder/points.txt");
    const CommandRun run = RunCommand({"--generate", "line", "--out", missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("halvemorrin-fit: " + missing + ": cannot write the file: ", 0), 0u) << run.err;
    EXPECT_TRUE(folder.Names().empty());

    const std::string folderPath = folder.Path().string();
    const CommandRun intoAFolder = RunCommand({"--generate", "line", "--out", folderPath});
    EXPECT_EQ(intoAFolder.status, 2);
    EXPECT_EQ(intoAFolder.err, "halvemorrin-fit: " + folderPath + ": cannot write the file: Is a directory\n");

    // A file its owner made read-only, in a folder anyone may write to, so
    // that only the wish of the owner stands in the way of a rename. Tried
    // by someone whom permissions bind.
    const std::string readOnly = folder.File("kept.txt");
    // The content has to be written before the mode becomes 0444, which would stop an ordinary
    // owner from opening the file for writing.
    WriteFile(readOnly, "1\n1,2\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // A rename needs write permission on the folder, not on the file it replaces, so the file's
    // own mode has to be what causes the refusal.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const CommandRun refused = RunCommandAsOrdinaryUser({"--generate", "line", "--out", readOnly});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "halvemorrin-fit: " + readOnly + ": cannot write the file: Permission denied\n");
    EXPECT_EQ(ReadFile(readOnly), "1\n1,2\n");

    // A path under a regular file.
    const CommandRun underAFile = RunCommand({"--generate", "line", "--out", readOnly + "/points.txt"});
    EXPECT_EQ(underAFile.status, 2);
    EXPECT_EQ(underAFile.err,
              "halvemorrin-fit: " + readOnly + "/points.txt: cannot write the file: Not a directory\n");
    // Also covers the refused replacement above: no temporary file may remain beside the kept one.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"kept.txt"});
}

// What is not a regular file is written through: a named pipe keeps being
// a pipe, and its reader gets the points.
TEST(Generate, OutIntoANamedPipeOrADeviceWritesThrough)
{
    TemporaryFolder folder;
    const std::string fifo = folder.File("points.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading or writing blocks until the other end is opened, so a command
    // that never opened it would leave the reader waiting forever.
    const Watchdog watchdog("the named pipe's reader and the command's write");
    std::string received;
    // The reader needs its own thread because RunCommand returns only after the command has
    // written. The string may be looked at only after join, which orders the thread's write before
    // the comparison.
    std::thread reader([&] { received = ReadFile(fifo); });
    const CommandRun run = RunCommand({"--generate", "circle", "--seed", "4", "--out", fifo});
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(received, RunCommand({"--generate", "circle", "--seed", "4"}).out);
    // Replacing by rename would leave a regular file under this name, and the reader would never
    // get the points.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"points.fifo"});

    EXPECT_EQ(RunCommand({"--generate", "line", "--out", "/dev/null"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

} // namespace
