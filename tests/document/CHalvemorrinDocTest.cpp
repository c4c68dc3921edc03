// The document against the real report list of the output pane.
#include "document/CHalvemorrinDoc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

#include "shell/OutputWnd.h"

namespace {

const std::string kSeparator(80, '-');

class DocumentTest : public ::testing::Test {
protected:
    DocumentTest()
    {
        doc.SetReportSink(&list);
        doc.SetErrorHook([this](const QString& text) { errors << text; });
        doc.SetWaitCursorHook([this](bool busy) { waitCalls.push_back(busy); });
    }

    std::vector<std::string> Report() const
    {
        std::vector<std::string> lines;
        for (int row = 0; row < list.Count(); ++row)
            lines.push_back(list.Line(row).toStdString());
        return lines;
    }

    QString WriteFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    COutputList list;
    CHalvemorrinDoc doc;
    QStringList errors;
    std::vector<bool> waitCalls;
};

TEST_F(DocumentTest, NewDocumentIsEmpty)
{
    doc.AddObservation(1, 1);
    doc.m_shape = Circle;
    doc.m_verbosity = 3;
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.m_points.empty());
    EXPECT_TRUE(doc.m_adjustedPoints.empty());
    EXPECT_TRUE(doc.m_solution.empty());
    EXPECT_TRUE(doc.m_residuals.empty());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    // New keeps the figure and the settings.
    EXPECT_EQ(doc.m_shape, Circle);
    EXPECT_EQ(doc.m_verbosity, 3);
}

TEST_F(DocumentTest, EachRunAppendsItsOwnSeparatorAndReport)
{
    doc.AddObservation(1, 1);
    EXPECT_EQ(Report(), (std::vector<std::string>{
                            kSeparator, "No solution. Too few input points, need 2 or more."}));
    EXPECT_TRUE(doc.m_solution.empty());
    EXPECT_TRUE(doc.m_adjustedPoints.empty());

    doc.AddObservation(2, 3);
    doc.AddObservation(3, 2);
    const auto lines = Report();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kSeparator), 3);
    EXPECT_EQ(lines.back(), "Adj. line Y-intercept              1.000000");
    ASSERT_EQ(doc.m_solution.size(), 2u);
    EXPECT_EQ(doc.m_adjustedPoints.size(), 6u);
    EXPECT_EQ(doc.m_residuals.size(), 3u);
    EXPECT_EQ(waitCalls.size() % 2, 0u);
    EXPECT_EQ(waitCalls.front(), true);
    EXPECT_EQ(waitCalls.back(), false);
}

TEST_F(DocumentTest, VerbosityZeroShowsTheUnknownsOnly)
{
    doc.m_verbosity = 0;
    for (double x : {0.0, 1.0, 2.0})
        doc.m_points.insert(doc.m_points.end(), {x, 2 * x + 1});
    doc.RunAdjustment();
    EXPECT_EQ(Report(), (std::vector<std::string>{kSeparator, "2", "1"}));
}

TEST_F(DocumentTest, RemovingTheOnlyPointEmptiesWithoutAReport)
{
    doc.AddObservation(4, 5);
    list.ClearReport();
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    doc.RemoveObservation(100, 100);
    EXPECT_TRUE(doc.m_points.empty());
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(DocumentTest, RemoveOnAnEmptyDocumentDoesNothing)
{
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    doc.RemoveObservation(0, 0);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentTest, FindNearestObservation)
{
    EXPECT_FALSE(doc.FindNearestObservation(0, 0));
    doc.m_points = {1, 0, 0, 1, -1, 0, 5, 5};
    struct Case {
        double x, y;
        std::size_t expected;
    };
    const Case cases[] = {
        {0, 0, 0},          // three at distance 1: the first entered
        {0.1, 0.9, 1},
        {100, 100, 3},      // no maximum distance
        {0, 1 + 1e-12, 1},  // within the tolerance of point 1 only
    };
    for (const auto& c : cases) {
        const auto found = doc.FindNearestObservation(c.x, c.y);
        ASSERT_TRUE(found) << c.x << "," << c.y;
        EXPECT_EQ(*found, c.expected) << c.x << "," << c.y;
    }
    // Differences below 1e-9 do not make a later point win.
    doc.m_points = {1, 0, 1 - 1e-12, 0};
    EXPECT_EQ(*doc.FindNearestObservation(0, 0), 0u);
    // A point whose distance is not a number never wins.
    doc.m_points = {std::nan(""), 0, 3, 3};
    EXPECT_EQ(*doc.FindNearestObservation(0, 0), 1u);
    doc.m_points = {1, 2, 3};
    EXPECT_FALSE(doc.FindNearestObservation(0, 0));
}

TEST_F(DocumentTest, RemovesTheFirstOfTwoEquallyNearPoints)
{
    doc.m_points = {0, 1, 1, 0, 7, 7};
    doc.RemoveObservation(0, 0);
    EXPECT_EQ(doc.m_points, (std::vector<double>{1, 0, 7, 7}));
}

TEST_F(DocumentTest, AllXEqualIsAFailedAdjustmentNotACrash)
{
    doc.m_verbosity = 2;
    doc.m_points = {5, 1, 5, 2, 5, 3};
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    doc.RunAdjustment();
    const auto lines = Report();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kSeparator);
    EXPECT_EQ(lines[1], "Observations:    [3,2]((5,1),(5,2),(5,3))");
    EXPECT_EQ(lines[2], "No solution. All points share one x value.");
    EXPECT_TRUE(doc.m_solution.empty());
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(waitCalls, (std::vector<bool>{true, false}));
}

TEST_F(DocumentTest, OpenLoadsFitsAndAppendsBelowEarlierReports)
{
    doc.AddObservation(1, 1);
    const QString path = WriteFile("line.txt", "3\n0,1\n1,3\n2,5\n");
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 1, 1, 3, 2, 5}));
    EXPECT_EQ(doc.m_solution.size(), 2u);
    const auto report = Report();
    EXPECT_EQ(report.front(), kSeparator);
    EXPECT_EQ(std::count(report.begin(), report.end(), kSeparator), 2);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetTitle(), "line.txt");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentTest, OpenWithACountOfZeroEmptiesWithoutAReport)
{
    doc.m_points = {1, 2};
    ASSERT_TRUE(doc.OnOpenDocument(WriteFile("zero.txt", "0\n1,2\n")));
    EXPECT_TRUE(doc.m_points.empty());
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(DocumentTest, ARejectedFileKeepsEverythingAndNamesTheLine)
{
    doc.AddObservation(0, 0);
    doc.AddObservation(1, 1);
    doc.AddObservation(2, 3);
    const auto pointsBefore = doc.m_points;
    const auto solutionBefore = doc.m_solution;
    const auto reportBefore = Report();
    const QString pathBefore = doc.GetPathName();

    const std::string longLine = "1.5 abc " + std::string(100, 'z');
    ASSERT_FALSE(doc.OnOpenDocument(
        WriteFile("bad.txt", QByteArray::fromStdString("2\n1,2\n" + longLine + "\n"))));
    EXPECT_EQ(doc.m_points, pointsBefore);
    EXPECT_EQ(doc.m_solution, solutionBefore);
    EXPECT_EQ(Report(), reportBefore);
    EXPECT_EQ(doc.GetPathName(), pathBefore);
    EXPECT_TRUE(doc.IsModified());

    ASSERT_EQ(errors.size(), 1);
    const QString expected =
        "File is not in the expected format:\n\nFirst line: <Number of points to follow>\n"
        "Remaining lines: <x>,<y>\n\nAn initial # will ignore the line.\n\nLine 3: " +
        QString::fromStdString(longLine.substr(0, 80)) + "...";
    EXPECT_EQ(errors[0], expected);
}

TEST_F(DocumentTest, AFileThatCannotBeOpenedIsReported)
{
    doc.m_points = {1, 2};
    EXPECT_FALSE(doc.OnOpenDocument(dir.filePath("missing.txt")));
    EXPECT_EQ(doc.m_points, (std::vector<double>{1, 2}));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("missing.txt"));
}

TEST_F(DocumentTest, SaveAndReopenKeepsEveryPoint)
{
    doc.AddObservation(412345.678, 5123456.789);
    doc.AddObservation(0.1, -2.5e-7);
    ASSERT_TRUE(doc.IsModified());
    const QString path = dir.filePath("saved.txt");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);

    const auto saved = doc.m_points;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.m_points, saved);
}

TEST_F(DocumentTest, AFailedSaveIsReportedAndChangesNothing)
{
    doc.AddObservation(1, 2);
    const QString path = dir.filePath("no-such-folder/points.txt");
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(path));
    EXPECT_FALSE(QFile::exists(path));

    // No points: nothing is written over an existing file.
    const QString existing = WriteFile("keep.txt", "1\n3,4\n");
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.OnSaveDocument(existing));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "1\n3,4\n");
}

TEST_F(DocumentTest, ModifiedFlagThroughEachOperation)
{
    QSignalSpy changes(&doc, &CHalvemorrinDoc::modifiedChanged);
    doc.RemoveObservation(0, 0);
    EXPECT_FALSE(doc.IsModified());
    doc.AddObservation(1, 1);
    EXPECT_TRUE(doc.IsModified());
    doc.OnNewDocument();
    EXPECT_FALSE(doc.IsModified());
    doc.m_points = {1, 1, 2, 2, 3, 4};
    doc.RemoveObservation(2, 2);
    EXPECT_TRUE(doc.IsModified());
    // Changing the figure or the options changes no point.
    doc.SetModifiedFlag(false);
    doc.m_shape = Circle;
    doc.RunAdjustment();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(DocumentTest, NothingIsAppendedWithoutPoints)
{
    doc.SetOptionsDialog([](std::int32_t& verbosity, std::int32_t&) {
        verbosity = 3;
        return true;
    });
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    doc.OnOptions();
    doc.m_shape = Ellipse;
    doc.RunAdjustment();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(doc.m_verbosity, 3);
}

TEST_F(DocumentTest, OptionsOkRerunsAndCancelDoesNothing)
{
    doc.m_points = {0, 1, 1, 3, 2, 5};
    doc.RunAdjustment();
    const auto first = Report();

    bool accept = true;
    doc.SetOptionsDialog([&](std::int32_t& verbosity, std::int32_t& decimals) {
        if (!accept)
            return false;
        verbosity = 1;
        decimals = 2;
        return true;
    });
    doc.OnOptions();
    auto twice = first;
    twice.insert(twice.end(), first.begin(), first.end());
    EXPECT_EQ(Report(), twice);
    EXPECT_EQ(doc.m_decimals, 2);

    accept = false;
    doc.OnOptions();
    EXPECT_EQ(Report(), twice);

    // The settings survive New and Open.
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnOpenDocument(WriteFile("p.txt", "1\n1,1\n")));
    EXPECT_EQ(doc.m_decimals, 2);
}

TEST_F(DocumentTest, GeneratesAndFitsTwentyCirclePoints)
{
    doc.AddObservation(1, 1);
    doc.SetGeneratorSeed(42u);
    FitShape offered = Line;
    doc.SetTestPointsDialog([&](TestPointsSettings& settings) {
        offered = FitShape(settings.figure);
        EXPECT_EQ(settings.count, 20);
        EXPECT_EQ(settings.errorLevel, 1);
        return true;
    });
    doc.OnGenerateTestCircle();
    EXPECT_EQ(offered, Circle);
    EXPECT_EQ(doc.m_shape, Circle);
    ASSERT_EQ(doc.m_points.size(), 40u);
    ASSERT_EQ(doc.m_solution.size(), 3u);
    EXPECT_NEAR(doc.m_solution[0], 0, 1);
    EXPECT_NEAR(doc.m_solution[1], 100, 1);
    EXPECT_NEAR(doc.m_solution[2], 50, 1);
    for (std::size_t i = 0; i < doc.m_points.size(); i += 2) {
        const double r = std::hypot(doc.m_points[i], doc.m_points[i + 1] - 100);
        EXPECT_NEAR(r, 50, 0.6);
    }
    // A new document's report list holds this run's report only.
    const auto report = Report();
    EXPECT_EQ(report.front(), kSeparator);
    EXPECT_EQ(std::count(report.begin(), report.end(), kSeparator), 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().isEmpty());
}

TEST_F(DocumentTest, GenerationSwitchedToAnotherFigureAndCancel)
{
    doc.SetGeneratorSeed(1u);
    doc.SetTestPointsDialog([](TestPointsSettings& settings) {
        settings.figure = Ellipse;
        return true;
    });
    doc.OnGenerateTestLine();
    EXPECT_EQ(doc.m_shape, Ellipse);
    EXPECT_EQ(doc.m_solution.size(), 5u);

    const auto points = doc.m_points;
    const auto report = Report();
    doc.SetTestPointsDialog([](TestPointsSettings& settings) {
        settings.count = 3;
        return false;
    });
    doc.OnGenerateTestCircle();
    EXPECT_EQ(doc.m_points, points);
    EXPECT_EQ(Report(), report);
    EXPECT_EQ(doc.m_shape, Ellipse);
}

TEST(DocumentWithoutShell, WorksWithNoReportListOrDialogs)
{
    CHalvemorrinDoc doc;
    doc.AddObservation(0, 0);
    doc.AddObservation(1, 2);
    doc.AddObservation(2, 3);
    EXPECT_EQ(doc.m_solution.size(), 2u);
    doc.OnGenerateTestCircle();  // no dialog: nothing happens
    EXPECT_EQ(doc.m_points.size(), 6u);
    EXPECT_TRUE(doc.OnNewDocument());
}

} // namespace
