// halvemorrin-fit --csv and --dxf: what they refuse, what they write, and
// what a file that cannot be written costs (nothing but the message and the
// exit status).

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/FigureDxf.h"
#include "document/PointList.h"
#include "document/ResultsCsv.h"
#include "engine/Fit.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/SmallDisk.h"

namespace {

// Gander, Golub and Strebel's circle points.
const char kPointsText[] = "6\n1,7\n2,6\n5,8\n7,7\n9,5\n3,7\n";
// The points of kPointsText as x, y pairs without the count line. Change both together: the tests
// compare files made from the text with results computed from these numbers.
const std::vector<double> kPoints = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};

// A refusal means status 2, nothing on standard output and the message as the first line of
// standard error. An empty file name is tried both as "--csv=" and as a separate empty argument.
TEST(ExportFiles, RefusedArguments)
{
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--csv", "out.csv", "a.txt", "b.txt"}, "--csv writes one fit: give one points file with it"},
        {{"--dxf", "out.dxf", "a.txt", "b.txt"}, "--dxf writes one fit: give one points file with it"},
        {{"--csv=", "a.txt"}, "--csv needs a file name"},
        {{"--dxf", "", "a.txt"}, "--dxf needs a file name"},
        {{"--csv", "same", "--dxf", "same", "a.txt"}, "\"same\" is named for two outputs: give each its own file"},
        {{"--plot", "p.png", "--dxf", "p.png", "a.txt"}, "\"p.png\" is named for two outputs: give each its own file"},
        {{"--generate", "line", "--csv", "out.csv"}, "--csv cannot be used with --generate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const CommandRun run = RunCommand(c.arguments);
        EXPECT_EQ(run.status, 2);
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the message; what follows the first line is left open.
        EXPECT_EQ(run.err.rfind(std::string("halvemorrin-fit: ") + c.error + "\n", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Both files hold the fit the report shows, and the report is as without
// them.
TEST(ExportFiles, WriteTheFitOfTheReport)
{
    TemporaryFolder folder;
    const std::string points = folder.File("ggs.txt");
    WriteFile(points, kPointsText);
    const std::string csv = folder.File("ggs.csv");
    const std::string dxf = folder.File("ggs.dxf");

    // The same fit without the exports, to compare the report with.
    const CommandRun plain = RunCommand({"--shape", "circle", "--method", "orthogonal", points});
    const CommandRun run =
        RunCommand({"--shape", "circle", "--method", "orthogonal", "--csv", csv, "--dxf", dxf, points});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, plain.out);

    // The fit is repeated directly with the shape and method the command was given, so both files
    // can be compared with the expected text byte for byte.
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    const FitResult result = Fit(kPoints, Circle, 1, settings);
    EXPECT_EQ(ReadFile(csv), ResultsCsvText(kPoints, &result));
    EXPECT_EQ(ReadFile(dxf), FigureDxfText(kPoints, &result));
    // The comparison above would also hold if FigureDxfText left the circle out, so its presence
    // is checked separately.
    EXPECT_NE(ReadFile(dxf).find("\nCIRCLE\n"), std::string::npos);
    // The exact list of names also shows that writing left no extra file behind.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"ggs.csv", "ggs.dxf", "ggs.txt"}));
}

// No solution: the CSV keeps the points with empty result cells, the DXF
// the points alone, and standard error says so; the status is still 1.
TEST(ExportFiles, WithoutASolutionThePointsAreStillWritten)
{
    TemporaryFolder folder;
    const std::string points = folder.File("ggs.txt");
    WriteFile(points, kPointsText);
    const std::string csv = folder.File("ggs.csv");
    const std::string dxf = folder.File("ggs.dxf");
    const CommandRun run = RunCommand({"--shape", "ellipse", "--csv", csv, "--dxf", dxf, points});
    EXPECT_EQ(run.status, 1);
    // The whole of standard error is compared, so the CSV must not add a message of its own.
    EXPECT_EQ(run.err, "halvemorrin-fit: " + dxf + ": no solution: the DXF holds the points only\n");
    // Reading the CSV back as a point list must give the very points that went in, empty result
    // cells or not.
    const PointListResult imported = ReadPointList(ReadFile(csv));
    EXPECT_FALSE(imported.failed);
    EXPECT_EQ(imported.points, kPoints);
    EXPECT_NE(ReadFile(csv).find("\n1,1,7,,,,,,\n"), std::string::npos) << ReadFile(csv);
    // The first and the last occurrence coincide only when the text occurs no more than once.
    EXPECT_EQ(ReadFile(dxf).find("\nFIGURE\n0\n"), ReadFile(dxf).rfind("\nFIGURE\n0\n"))
        << "the FIGURE layer's record and no entity on it";
    EXPECT_EQ(ReadFile(dxf).find("\nADJUSTED\n100\nAcDbPoint"), std::string::npos);
}

// A file that cannot be written is named with the reason, exit status 2;
// the report and the other file are still written.
TEST(ExportFiles, AnUnwritablePathIsAnErrorThatCostsNothingElse)
{
    TemporaryFolder folder;
    const std::string points = folder.File("ggs.txt");
    WriteFile(points, kPointsText);
    // The folder in this path is never made, so opening a file there fails with ENOENT.
    const std::string missing = folder.File("no-such-folder/out");
    const std::string good = folder.File("good");
    const struct {
        const char* option;
        const char* other;
        const char* what;
        std::string path;
        std::string reason;
    } cases[] = {
        {"--csv", "--dxf", "CSV", missing, std::strerror(ENOENT)},
        {"--dxf", "--csv", "DXF", missing, std::strerror(ENOENT)},
        {"--csv", "--dxf", "CSV", folder.Path().string(), ""},
    };
    // The last case names an existing folder as the output file. Its reason is empty, so only the
    // start of the message is compared there.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path);
        // Removed before each case, so that a file from the case before cannot satisfy the check
        // at the end of the loop. In the first round there is nothing to remove, which is no
        // error.
        std::filesystem::remove(good);
        const CommandRun run = RunCommand({"--shape", "circle", c.option, c.path, c.other, good, points});
        EXPECT_EQ(run.status, 2);
        const std::string start = "halvemorrin-fit: " + c.path + ": cannot write the " + c.what + ": ";
        EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
        if (!c.reason.empty())
            EXPECT_EQ(run.err, start + c.reason + "\n");
        EXPECT_NE(run.out.find("Adj. circle radius"), std::string::npos);
        EXPECT_FALSE(ReadFile(good).empty()) << "the other output was not written";
    }
    // The folder given as an output path must not have been removed or replaced by the attempt.
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
}

// A disk that cannot take the file: the old one stays byte for byte.
TEST(ExportFiles, AFullDiskKeepsTheOldFile)
{
    // Declared before the disk and so destroyed after it: the limit also spans the disk's
    // destruction.
    const Watchdog watchdog("--csv and --dxf onto a full disk", std::chrono::seconds(20));
    // 1 << 20 is 1048576 bytes, one mebibyte.
    SmallDisk disk(std::uint64_t(1) << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Problem();
    // The input lies outside the small disk, so filling the disk does not touch it.
    TemporaryFolder folder;
    const std::string points = folder.File("points.txt");
    // With 5000 points the export needs far more room than the 13 bytes of the old file, so it
    // cannot fit into the space that file already occupies.
    const CommandRun generated =
        RunCommand({"--generate", "circle", "--count", "5000", "--seed", "4", "--out", points});
    ASSERT_EQ(generated.status, 0) << generated.err;
    const std::string old = "old contents\n";
    for (const char* option : {"--csv", "--dxf"}) {
        SCOPED_TRACE(option);
        const std::string path = disk.File(std::string("out") + option + ".txt");
        // The old file has to be written while there is still room; only then is the disk filled
        // to the last byte.
        WriteFile(path, old);
        ASSERT_TRUE(disk.FillLeaving(0));
        const CommandRun run = RunCommand({"--shape", "circle", option, path, points});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(path), old);
        // Frees the disk again, or the next option could not write its old file.
        std::filesystem::remove(disk.File("filler"));
    }
}

} // namespace
