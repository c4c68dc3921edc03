// The fit command end to end in-process: where the points come from, each
// exit status, and the messages for files that cannot be used.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <streambuf>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/PointsInput.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// Runs the fit command on points from standard input, files and a named pipe, and checks exit
// status, standard output and standard error separately. Status 0 means a solution, 1 that the
// points were read but gave none, and 2 that the arguments, an input or the output failed. Files
// are made in a TemporaryFolder, and expected reports often come from a simpler run of the same
// command. Most tests share this points file: a count line, then five points exactly on a circle
// of radius 10 about the origin (6*6 + 8*8 = 100), so the radius prints without a rounding
// remainder.
const std::string kCircle = "5\n0,10\n10,0\n0,-10\n-10,0\n6,8\n";

TEST(FitCommand, ExitStatusTellsSolutionFromNone)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
        int status;
        std::string lastLine;
    };
    // An empty lastLine means that only the start "No solution." is checked. The second circle has
    // three points and needs four, hence "1 or more". Counts of 0 and -3 are accepted as a file
    // without points, which gives status 1 and not 2.
    const Case cases[] = {
        {{"--shape", "circle"}, kCircle, 0, "Adj. circle radius                 10.000000"},
        {{"--shape", "circle", "--verbosity", "0"}, kCircle, 0, "10"},
        {{}, "3\n1,1\n1,2\n1,3\n", 1, "No solution. All points share one x value."},
        {{"--shape", "circle"}, "3\n0,0\n1,1\n2,0\n", 1, "No solution. Too few input points, need 1 or more."},
        {{"--shape", "ellipse", "--verbosity", "-1"}, "6\n1,1\n1,1\n1,1\n1,1\n1,1\n1,1\n", 1, ""},
        // The document fits nothing without points; the command says why.
        {{}, "0\n", 1, "No solution. No input points."},
        {{}, "-3\n1,2\n", 1, "No solution. No input points."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("-");
        const CommandRun run = RunCommand(arguments, c.text);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> lines = Lines(run.out);
        // back() on an empty list is undefined, so the test has to stop here if nothing was
        // printed.
        ASSERT_FALSE(lines.empty());
        if (!c.lastLine.empty())
            EXPECT_EQ(lines.back(), c.lastLine);
        else
            EXPECT_EQ(lines.back().rfind("No solution.", 0), 0u) << lines.back();
    }
}

TEST(FitCommand, StandardInputAndAFileGiveTheSameReport)
{
    TemporaryFolder folder;
    const std::string path = folder.File("circle.txt");
    WriteFile(path, kCircle);
    const CommandRun fromFile = RunCommand({"--shape", "circle", "--verbosity", "2", path});
    const CommandRun fromInput = RunCommand({"--shape", "circle", "--verbosity", "2", "-"}, kCircle);
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromInput.status, 0);
    // The reports must match to the byte, so a report may not name where its points came from.
    EXPECT_EQ(fromInput.out, fromFile.out);
    EXPECT_NE(fromFile.out.find("Observations:    [5,2]((0,10),(10,0),(0,-10),(-10,0),(6,8))"),
              std::string::npos);
}

using Args = std::vector<std::string>;

// A plain list, as Import reads it, gives the report of a points file with
// the same points; a bad line is named as Import names it.
TEST(FitCommand, ImportReadsAPlainList)
{
    TemporaryFolder folder;
    const std::string list = folder.File("survey.csv");
    WriteFile(list, "Point;Easting;Northing;Height\nP1;0;10;1\nP2;10;0;1\nP3;0;-10;1\nP4;-10;0;1\nP5;6;8;1\n");
    const CommandRun points = RunCommand({"--shape", "circle", "-"}, kCircle);
    struct Case {
        Args arguments;
        std::string input;
    };
    // The second row gives n before e and swaps the numbers to suit: "P1 10 0" has n = 10 and e =
    // 0, which is the point (0,10) that kCircle begins with. The third row has no heading and
    // separates by tabs.
    const Case cases[] = {
        {{"--import", list}, ""},
        {{"--columns", "id,n,e", "-"}, "P1 10 0\nP2 0 10\nP3 -10 0\nP4 0 -10\nP5 8 6\n"},
        {{"--import", "-"}, "0\t10\n10\t0\n0\t-10\n-10\t0\n6\t8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        Args arguments = {"--shape", "circle"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CommandRun run = RunCommand(arguments, c.input);
        EXPECT_EQ(run.status, 0) << run.err;
        // Equal output requires the same points in the same order, since the report is compared
        // whole.
        EXPECT_EQ(run.out, points.out);
    }
    const CommandRun bad = RunCommand({"--import", "-"}, "x,y\n1,2\n3,four\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "halvemorrin-fit: standard input: not a list of points: line 3: y is not a number: \"3,four\"\n");
    // A points file is not a list: its count line has one value.
    const CommandRun counted = RunCommand({"--import", "-"}, kCircle);
    EXPECT_EQ(counted.status, 2);
    EXPECT_NE(counted.err.find("line 1: a second number (y) is missing"), std::string::npos) << counted.err;
}

// A named pipe can be read only once; the command must not check it and then
// find it empty.
TEST(FitCommand, ReadsANamedPipeOnce)
{
    TemporaryFolder folder;
    const std::string pipe = folder.File("points.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for writing waits until someone opens it for reading, so writer and command
    // cannot take turns in one process.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child must end here and not go on through the test. _exit also skips the exit handlers
    // and the flushing of buffered output that the child inherited from the parent.
    if (writer == 0) {
        WriteFile(pipe, kCircle);
        ::_exit(0);
    }
    // A command that opened the pipe a second time would wait for a writer that is already gone,
    // so the read is given a limit.
    const Watchdog watchdog("the named pipe's writer process and the command's read", Watchdog::kProcessLimit);
    const CommandRun run = RunCommand({"--shape", "circle", pipe});
    // The status is only collected, so that the finished child does not linger; the fit's result
    // shows whether the points arrived.
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "Adj. circle radius                 10.000000");
}

TEST(FitCommand, RejectedFileNamesTheFileAndTheLine)
{
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"3\n1,2\n1 2 3\nabc,4\n",
         ": not a points file: line 4: the line does not begin with a number (x): \"abc,4\""},
        {"# comment\n1\n", ": not a points file: line 1: the first line is a comment: it must give the number "
                           "of points: \"# comment\""},
        {"", ": not a points file: line 1: the file is empty: its first line must give the number of points"},
        {"2\n1,2\n3,\n", ": not a points file: line 3: no number (y) follows the separator: \"3,\""},
        // Beyond the count still counts: a damaged file is refused whole.
        {"1\n1,2\n\n#\n   \n", ": not a points file: line 5: the line holds only blanks: \"   \""},
        // Control characters cannot reach the terminal.
        {"1\n\x1b[2J,1\n", ": not a points file: line 2: the line does not begin with a number (x): \"\\x1B[2J,1\""},
    };
    TemporaryFolder folder;
    const std::string path = folder.File("bad points.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(path, c.text);
        const CommandRun fromFile = RunCommand({path});
        EXPECT_EQ(fromFile.status, 2);
        EXPECT_EQ(fromFile.out, "");
        EXPECT_EQ(fromFile.err, "halvemorrin-fit: " + path + c.message + "\n");

        // One file or many, JSON gives the error line with the file.
        const CommandRun fromInput = RunCommand({"--json", "-"}, c.text);
        EXPECT_EQ(fromInput.status, 2);
        EXPECT_EQ(fromInput.err, "halvemorrin-fit: standard input" + c.message + "\n");
        // Exactly one line end means exactly one line of JSON, which a program can read line by
        // line even when the file is refused.
        ASSERT_EQ(std::count(fromInput.out.begin(), fromInput.out.end(), '\n'), 1) << fromInput.out;
        const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(fromInput.out)).object();
        // keys() returns the names sorted, so this checks that there are just these two, whatever
        // order they were printed in.
        EXPECT_EQ(json.keys(), QStringList({"error", "file"}));
        EXPECT_EQ(json["file"].toString().toStdString(), "-");
        // The JSON text leaves out the program's name that standard error puts in front.
        EXPECT_EQ(json["error"].toString().toStdString(), "standard input" + c.message);
    }
}

TEST(FitCommand, ALongRejectedLineIsShortened)
{
    const std::string line = "1,2 " + std::string(5000, 'x');
    const CommandRun run = RunCommand({"-"}, "1\n" + line + "\n");
    // Text after y is a remark, however long: the file is taken (and one
    // point is too few for a line).
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const CommandRun bad = RunCommand({"-"}, "1\n" + std::string(5000, 'y') + "\n");
    EXPECT_EQ(bad.status, 2);
    // Only the first 80 characters of the 5000 are shown, with three dots for the rest, so a
    // damaged file cannot flood the terminal.
    EXPECT_EQ(bad.err, "halvemorrin-fit: standard input: not a points file: line 2: the line does not begin with "
                       "a number (x): \"" + std::string(80, 'y') + "...\"\n");
}

TEST(FitCommand, ShownLineKeepsTextAndEscapesTheRest)
{
    struct Case {
        std::string line;
        std::string shown;
    };
    // Some literals are split in two because a hex escape takes in all hex digits that follow:
    // without the break, the "e" after \x9F would become part of the escape. Eighty characters are
    // shown whole and the 81st brings the dots. The last row has 81 characters in 162 bytes, so
    // cutting by bytes would keep only 40 of them.
    const Case cases[] = {
        {"abc,4", "abc,4"},
        {"tab\there", "tab\\x09here"},
        {"\x7f", "\\x7F"},
        {"Stra\xC3\x9F" "e", "Stra\xC3\x9F" "e"},
        {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},   // a C1 control
        {"\xFF\xFE", "\\xFF\\xFE"},
        {"\xE2\x82", "\\xE2\\x82"},           // cut short
        {std::string(80, 'a'), std::string(80, 'a')},
        {std::string(81, 'a'), std::string(80, 'a') + "..."},
        // Eighty characters, not eighty bytes.
        {[] { std::string s; for (int i = 0; i < 81; ++i) s += "\xC3\xA9"; return s; }(),
         [] { std::string s; for (int i = 0; i < 80; ++i) s += "\xC3\xA9"; return s + "..."; }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownLine(c.line), c.shown) << c.line;
}

TEST(FitCommand, UnreadableFileNamesTheFileAndTheReason)
{
    TemporaryFolder folder;
    const std::string missing = folder.File("missing.txt");
    const CommandRun none = RunCommand({missing});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "halvemorrin-fit: " + missing + ": cannot read the file: No such file or directory\n");

    const std::string folderPath = folder.Path().string();
    const CommandRun directory = RunCommand({folderPath});
    EXPECT_EQ(directory.status, 2);
    EXPECT_EQ(directory.err, "halvemorrin-fit: " + folderPath + ": cannot read the file: Is a directory\n");

    // Reading /dev/zero never reaches an end, so it has to be refused before its contents are
    // read. The named pipe above is no regular file either, yet it must be accepted.
    const CommandRun device = RunCommand({"/dev/zero"});
    EXPECT_EQ(device.status, 2);
    EXPECT_EQ(device.err, "halvemorrin-fit: /dev/zero: cannot read the file: not a regular file\n");

    const std::string plain = folder.File("plain.txt");
    WriteFile(plain, kCircle);
    const CommandRun underAFile = RunCommand({plain + "/points.txt"});
    EXPECT_EQ(underAFile.status, 2);
    EXPECT_EQ(underAFile.err, "halvemorrin-fit: " + plain + "/points.txt: cannot read the file: Not a directory\n");

    // A file nobody may read, read by someone whom permissions bind.
    const std::string locked = folder.File("locked.txt");
    WriteFile(locked, kCircle);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // The folder itself must be open to other users; otherwise the refusal would come from the
    // folder and not from the file.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    // The superuser reads a file whatever its mode, so a test run as root would see no refusal
    // without changing user.
    const CommandRun denied = RunCommandAsOrdinaryUser({locked});
    EXPECT_EQ(denied.status, 2);
    EXPECT_EQ(denied.err, "halvemorrin-fit: " + locked + ": cannot read the file: Permission denied\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0644), 0);
    // The same user reads the same file once its mode allows it, which shows that the mode caused
    // the refusal above.
    EXPECT_EQ(RunCommandAsOrdinaryUser({"--shape", "circle", locked}).status, 0);
}

// Standard output that fails (a full disk) must not pass as success.
TEST(FitCommand, FailingOutputIsAnError)
{
    // Both ways into the buffer fail: xsputn takes whole strings and overflow single characters.
    // The stream then marks itself bad, which is how the command can notice.
    struct FullDisk : std::streambuf {
        int_type overflow(int_type) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    };
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-"}, {"--json", "-"}, {"--generate", "line"}, {"--help"}}) {
        FullDisk disk;
        std::ostream out(&disk);
        // Input and output are made anew for each row, since a stream that has failed or been read
        // to its end would spoil the next run.
        std::istringstream in("3\n0,0\n1,1\n2,2.5\n");
        std::ostringstream err;
        // The points for "-" can be fitted, so the status of 2 comes from the output alone; the
        // help has to report it too.
        EXPECT_EQ(RunFitCommand(arguments, in, out, err), 2) << arguments.front();
        EXPECT_EQ(err.str(), "halvemorrin-fit: cannot write to standard output\n");
    }
}

// Several files: one result per file in the order given, each report after
// a header, the worst status; a file that cannot be used is named and the
// others are still fitted. The same on any number of threads.
TEST(FitCommand, SeveralFilesInTheOrderGiven)
{
    TemporaryFolder folder;
    const std::string circle = folder.File("circle.txt");
    const std::string line = folder.File("line.txt");
    const std::string bad = folder.File("bad.txt");
    const std::string missing = folder.File("missing.txt");
    WriteFile(circle, kCircle);
    WriteFile(line, "3\n1,1\n1,2\n1,3\n");  // all x equal: no solution
    WriteFile(bad, "2\n1,2\n3,\n");
    // The single runs supply the expected reports, so this test checks how they are put together
    // and not the figures in them.
    const std::string circleReport = RunCommand({"--shape", "circle", circle}).out;
    const std::string lineReport = RunCommand({"--shape", "circle", line}).out;
    const std::string inputReport = RunCommand({"--shape", "circle", "-"}, kCircle).out;

    const CommandRun solved = RunCommand({"--shape", "circle", circle, "-", circle}, kCircle);
    EXPECT_EQ(solved.status, 0);
    EXPECT_EQ(solved.err, "");
    // An empty line separates a report from the next header, with none before the first header or
    // after the last report.
    EXPECT_EQ(solved.out, "==> " + circle + " <==\n" + circleReport + "\n==> standard input <==\n" + inputReport +
                              "\n==> " + circle + " <==\n" + circleReport);

    // Seven threads are more than the five files, so some have nothing to do; output and status
    // must not change.
    for (const char* jobs : {"1", "2", "7"}) {
        SCOPED_TRACE(jobs);
        const CommandRun run = RunCommand({"--shape", "circle", "--jobs", jobs, circle, missing, line, bad, circle});
        // The statuses here are 0, 2, 1, 2 and 0, and the worst one, 2, becomes the command's.
        EXPECT_EQ(run.status, 2);
        // A file that cannot be used gets no header on standard output; only its message on
        // standard error shows that it was there.
        EXPECT_EQ(run.out, "==> " + circle + " <==\n" + circleReport + "\n==> " + line + " <==\n" + lineReport +
                               "\n==> " + circle + " <==\n" + circleReport);
        // The messages keep the order of the arguments as well, whichever thread finishes first.
        EXPECT_EQ(run.err, "halvemorrin-fit: " + missing + ": cannot read the file: No such file or directory\n"
                           "halvemorrin-fit: " + bad + ": not a points file: line 3: no number (y) follows the "
                           "separator: \"3,\"\n");
    }
    EXPECT_EQ(RunCommand({"--shape", "circle", circle, line}).status, 1);
}

// With --json several files give one object per line, each with its file;
// a file without a fit gives a line with the error.
TEST(FitCommand, SeveralFilesAsJsonLines)
{
    TemporaryFolder folder;
    // The quotes in the name have to be escaped in the JSON, or the line could not be parsed.
    const std::string circle = folder.File("circle \"one\".txt");
    const std::string missing = folder.File("missing.txt");
    WriteFile(circle, kCircle);
    const CommandRun run = RunCommand({"--shape", "circle", "--json", circle, missing, "-"}, "2\n1,1\n");
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    // rfind with position 0 looks only at the start of the line, so a result of 0 means that the
    // line begins with this text. The numbers further on are left open.
    EXPECT_EQ(lines[0].rfind("{\"file\": \"" + folder.File("circle \\\"one\\\".txt") + "\", \"shape\": \"circle\", "
                             "\"method\": \"condition\", \"converged\": true, \"status\": \"converged\", ",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find(", \"residuals\": [") , std::string::npos);
    EXPECT_EQ(lines[0].back(), '}');
    EXPECT_EQ(lines[1], "{\"file\": \"" + missing + "\", \"error\": \"" + missing +
                            ": cannot read the file: No such file or directory\"}");
    // Standard input appears as "-" in the file field, as it was given, and a fit without a
    // solution is a normal object with a status, not an error line.
    EXPECT_EQ(lines[2].rfind("{\"file\": \"-\", \"shape\": \"circle\", \"method\": \"condition\", "
                             "\"converged\": false, \"status\": "
                             "\"too_few_points\"",
                             0),
              0u)
        << lines[2];
    // The file that cannot be read is on standard error as well.
    EXPECT_EQ(run.err, "halvemorrin-fit: " + missing + ": cannot read the file: No such file or directory\n");
}

// A file with old Mac line ends says why it has no points.
TEST(FitCommand, OldMacLineEndsAreNamed)
{
    // Without a single LF the text is one line that begins with 3, so the count is read but no
    // point follows it. The file is still accepted, hence status 1, and the cause goes to standard
    // error beside the report.
    const CommandRun run = RunCommand({"-"}, "3\r1,2\r2,3\r3,5\r");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out).back(), "No solution. No input points.");
    EXPECT_NE(run.err.find("halvemorrin-fit: standard input: the lines seem to end in CR alone (old Mac line ends)"),
              std::string::npos)
        << run.err;
}

} // namespace
