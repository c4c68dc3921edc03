// The command's report is the program's: for the same file, figure and
// verbosity, standard output holds exactly the lines the document gives the
// output pane after its separator.
#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "document/CHalvemorrinDoc.h"
#include "engine/FigureTable.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/document/FakeReportSink.h"

namespace {

const char* const kExamplesFolder = HALVEMORRIN_EXAMPLES;

// What the document sends to the output pane on opening `path` with the
// figure and verbosity set, and whether it found a solution.
struct DocumentRun {
    bool opened = false;
    bool solved = false;
    std::vector<std::string> pane;
};

DocumentRun OpenInDocument(const std::string& path, FitShape shape, int verbosity)
{
    FakeReportSink pane;
    CHalvemorrinDoc document;
    document.SetReportSink(&pane);
    document.m_shape = shape;
    document.m_verbosity = verbosity;
    DocumentRun run;
    run.opened = document.OnOpenDocument(QString::fromStdString(path));
    run.solved = !document.m_solution.empty();
    run.pane = pane.Lines();
    return run;
}

// Compares the command with the output pane for one points file at every
// figure and verbosity; the pane's first line is the separator.
void ExpectSameReport(const std::string& path)
{
    for (const FigureInfo& figure : kFigures) {
        for (const int verbosity : {-1, 0, 1, 2, 3, 4}) {
            SCOPED_TRACE(path + " shape " + figure.key + " verbosity " + std::to_string(verbosity));
            DocumentRun document = OpenInDocument(path, figure.shape, verbosity);
            // Every file here is a points file: a refused one would compare
            // nothing but two refusals.
            ASSERT_TRUE(document.opened);
            const CommandRun run =
                RunCommand({"--shape", figure.key, "--verbosity", std::to_string(verbosity), path});
            EXPECT_EQ(run.status, document.solved ? 0 : 1);
            EXPECT_EQ(run.err, "");
            std::vector<std::string>& pane = document.pane;
            if (pane.empty()) {
                // A negative verbosity writes nothing but failure lines,
                // and the pane then shows not even the separator.
                EXPECT_LT(verbosity, 0);
                EXPECT_EQ(run.out, "");
                continue;
            }
            EXPECT_EQ(pane.front(), CHalvemorrinDoc::ReportSeparator());
            pane.erase(pane.begin());
            EXPECT_EQ(Lines(run.out), pane);
            EXPECT_EQ(run.out.back(), '\n');
        }
    }
}

TEST(ReportParity, CommandWritesThePanesLines)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"exact-line", "5\n0,1\n1,3\n2,5\n3,7\n4,9\n"},
        {"noisy-line", GeneratedText(TestPointsLine(0.5, -20), 25, 3, 11)},
        {"circle", GeneratedText(TestPointsCircle(0, 100, 50), 20, 1, 12)},
        {"ellipse", GeneratedText(TestPointsEllipse(0, 100, 50, 25, 0.5), 40, 1, 13)},
        {"rotated-ellipse", GeneratedText(TestPointsEllipse(-300, 20, 80, 10, 2.5), 200, 2, 14)},
        // Every failure the report knows: one x for the line (an exception
        // in the engine), too few points, one point repeated.
        {"vertical", "4\n2,1\n2,5\n2,-3\n2,8\n"},
        {"too-few", "2\n0,0\n1,1\n"},
        {"repeated-point", "6\n3,3\n3,3\n3,3\n3,3\n3,3\n3,3\n"},
        {"crlf-comments", "4\r\n# a comment\r\n1;2\r\n2 4.5\r\n3,6 remark\r\n"},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder.File(c.name);
        WriteFile(path, c.text);
        ExpectSameReport(path);
    }
}

TEST(ReportParity, TheSpecimenLineAtVerbosityThree)
{
    TemporaryFolder folder;
    const std::string path = folder.File("five.txt");
    WriteFile(path, "5\n0,1\n1,3\n2,5\n3,7\n4,9\n");
    const CommandRun run = RunCommand({"--verbosity", "3", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "Observations:    [5,2]((0,1),(1,3),(2,5),(3,7),(4,9))\n"
              "Provisionals:    [2,1]((2),(1))\n"
              "l-matrix:        [5,1]((0),(0),(0),(0),(0))\n"
              "Iter. solution   [2,1]((0),(0))\n"
              "Iter adj unknowns[2,1]((2),(1))\n"
              "Residuals:       [5,1]((0),(0),(0),(0),(0))\n"
              "Adj. observations[5,2]((0,1),(1,3),(2,5),(3,7),(4,9))\n"
              "Global check:    [5](0,0,0,0,0)\n"
              "Global check of the adjustment     ***PASSES***\n"
              "Check of the evaluated unknowns    ***PASSES***\n"
              "Number of observations             5\n"
              "Number of unknowns                 2\n"
              "Degrees of freedom                 3\n"
              "Iterations until convergence       1\n"
              "Variance                           0.000000\n"
              "Std. dev. observation unit weight  0.000000\n"
              "***********************************\n"
              "Adj. line gradient                 2.000000\n"
              "Adj. line Y-intercept              1.000000\n");
    EXPECT_EQ(RunCommand({"--verbosity", "0", path}).out, "2\n1\n");
}

// The sample files shipped with the program, whichever there are.
TEST(ReportParity, TheExamples)
{
    if (!std::filesystem::is_directory(kExamplesFolder))
        GTEST_SKIP() << "no examples folder";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kExamplesFolder)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        ExpectSameReport(entry.path().string());
    }
    if (files == 0)
        GTEST_SKIP() << "the examples folder is empty";
}

} // namespace
