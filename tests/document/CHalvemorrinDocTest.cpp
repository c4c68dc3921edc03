// The document with a report list of its own in place of the output pane.
#include "document/CHalvemorrinDoc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/stat.h>

#include "tests/document/FakeReportSink.h"
#include "tests/support/Watchdog.h"

namespace {

// The parentheses select the count-and-character constructor, giving a string of 80 dashes. An
// adjustment that writes a report puts this line first, so the tests count separators to learn how
// many reports the list holds.
const std::string kSeparator(80, '-');

class DocumentTest : public ::testing::Test {
protected:
    DocumentTest()
    {
        doc.SetReportSink(&list);
        doc.SetErrorHook([this](const QString& text) { errors << text; });
        doc.SetWaitCursorHook([this](bool busy) { waitCalls.push_back(busy); });
    }

    // Returns the lines by value, so a report kept before an operation stays as it was while the
    // list grows or is cleared.
    std::vector<std::string> Report() const
    {
        return list.Lines();
    }

    // The QFile is closed by its destructor on return, so the content is on disk before the caller
    // passes the path to the document. EXPECT is used because the ASSERT macros return void and
    // cannot stand in a function that returns a value.
    QString WriteFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    // Declared before doc, and therefore destroyed after it, because the document is given this
    // object's address and writes to it for as long as it lives.
    FakeReportSink list;
    CHalvemorrinDoc doc;
    QStringList errors;
    std::vector<bool> waitCalls;
};

TEST_F(DocumentTest, NewDocumentIsEmpty)
{
    // The one added point leaves a report and a modified document behind, so the empty lists
    // checked below are the work of OnNewDocument and not just the initial state.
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
    // The parentheses around the vector keep the preprocessor from splitting the macro's arguments
    // at the commas inside the braces. The same form is used wherever a braced list is compared.
    EXPECT_EQ(Report(), (std::vector<std::string>{
                            kSeparator, "No solution. Too few input points, need 2 or more."}));
    EXPECT_TRUE(doc.m_solution.empty());
    EXPECT_TRUE(doc.m_adjustedPoints.empty());

    doc.AddObservation(2, 3);
    doc.AddObservation(3, 2);
    const auto lines = Report();
    ASSERT_GE(lines.size(), 5u);
    // One separator for each of the three added points: the first run could not solve anything,
    // yet it still counts as a report.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kSeparator), 3);
    // For (1,1), (2,3), (3,2) both means are 2, the sum of dx*dy is 1 and the sum of dx*dx is 2.
    // The slope is therefore 0.5 and the intercept 2 - 0.5 * 2 = 1.
    EXPECT_EQ(lines.back(), "Adj. line Y-intercept              1.000000");
    ASSERT_EQ(doc.m_solution.size(), 2u);
    // Adjusted points are stored like the observations, as x and y in turn, so three points give
    // six numbers, while there is one residual per point.
    EXPECT_EQ(doc.m_adjustedPoints.size(), 6u);
    EXPECT_EQ(doc.m_residuals.size(), 3u);
    // Three runs switch the wait cursor several times. An even count that begins with true and
    // ends with false means the cursor is not left in the busy state.
    EXPECT_EQ(waitCalls.size() % 2, 0u);
    EXPECT_EQ(waitCalls.front(), true);
    EXPECT_EQ(waitCalls.back(), false);
}

TEST_F(DocumentTest, VerbosityZeroShowsTheUnknownsOnly)
{
    doc.m_verbosity = 0;
    // The points are put in directly so that RunAdjustment below is the only fit. They lie exactly
    // on y = 2x + 1, which is why the report is just the slope 2 and the intercept 1 after the
    // separator.
    for (double x : {0.0, 1.0, 2.0})
        doc.m_points.insert(doc.m_points.end(), {x, 2 * x + 1});
    doc.RunAdjustment();
    EXPECT_EQ(Report(), (std::vector<std::string>{kSeparator, "2", "1"}));
}

TEST_F(DocumentTest, RemovingTheOnlyPointEmptiesWithoutAReport)
{
    doc.AddObservation(4, 5);
    // Clears the report that adding the point made, so the count of zero below speaks for the
    // removal alone.
    list.ClearReport();
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    // The click is far from (4,5), but the nearest point is removed whatever its distance. With no
    // points left the views are still told once, and no "too few points" report is written.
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
    // The result is optional: an empty document has no nearest point, and callers must test for
    // that before they dereference it.
    EXPECT_FALSE(doc.FindNearestObservation(0, 0));
    doc.m_points = {1, 0, 0, 1, -1, 0, 5, 5};
    struct Case {
        double x, y;
        std::size_t expected;
    };
    // The expected values are point indices, not offsets into m_points, so index 1 means the pair
    // at offsets 2 and 3. For (0.1, 0.9) the distance to (0,1) is about 0.14 against 1.27 to
    // (1,0), hence 1.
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
    // The second point is nearer by only 1e-12, so the first one entered keeps its place and a tie
    // does not hinge on rounding noise.
    EXPECT_EQ(*doc.FindNearestObservation(0, 0), 0u);
    // A point whose distance is not a number never wins.
    doc.m_points = {std::nan(""), 0, 3, 3};
    EXPECT_EQ(*doc.FindNearestObservation(0, 0), 1u);
    // Distances whose squares overflow a double still compare.
    doc.m_points = {3e200, 0, 1e200, 1e200, 2e200, 0};
    // The distances are 3e200, about 1.41e200 and 2e200. Squared they would pass the largest
    // double, about 1.8e308, and become equal infinities, and then the first point would win
    // instead of the second.
    EXPECT_EQ(*doc.FindNearestObservation(0, 0), 1u);
    // An odd count of numbers means the last point has no y. The search then finds nothing at all,
    // even though the first pair is complete.
    doc.m_points = {1, 2, 3};
    EXPECT_FALSE(doc.FindNearestObservation(0, 0));
}

TEST_F(DocumentTest, RemovesTheFirstOfTwoEquallyNearPoints)
{
    // (0,1) and (1,0) are both at distance 1 from the origin. The removal has to take out both
    // numbers of the first pair, or the later x and y values would change places.
    doc.m_points = {0, 1, 1, 0, 7, 7};
    doc.RemoveObservation(0, 0);
    EXPECT_EQ(doc.m_points, (std::vector<double>{1, 0, 7, 7}));
}

TEST_F(DocumentTest, AllXEqualIsAFailedAdjustmentNotACrash)
{
    doc.m_verbosity = 2;
    // With x = 5 throughout, the x values have no spread, so a slope of y over x cannot be
    // computed. The run has to end in a report and not in a division by zero.
    doc.m_points = {5, 1, 5, 2, 5, 3};
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    doc.RunAdjustment();
    const auto lines = Report();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kSeparator);
    // Verbosity 2 adds the input, written as a matrix with its size in front: three rows of two
    // columns. It is printed even though the adjustment then fails.
    EXPECT_EQ(lines[1], "Observations:    [3,2]((5,1),(5,2),(5,3))");
    EXPECT_EQ(lines[2], "No solution. All points share one x value.");
    EXPECT_TRUE(doc.m_solution.empty());
    // A failed run still tells the views once and still restores the cursor, because the old
    // solution has gone and must not stay on display.
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(waitCalls, (std::vector<bool>{true, false}));
}

TEST_F(DocumentTest, OpenLoadsFitsAndAppendsBelowEarlierReports)
{
    // This point writes the first report and sets the modified flag. Opening must replace the
    // point and reset the flag but leave the report, which is why two separators are expected.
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
    // The file holds a point after its count of 0. The count decides, so that line is not loaded
    // and the document ends up empty, with the open still counted as a success.
    doc.m_points = {1, 2};
    ASSERT_TRUE(doc.OnOpenDocument(WriteFile("zero.txt", "0\n1,2\n")));
    EXPECT_TRUE(doc.m_points.empty());
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(DocumentTest, ARejectedFileKeepsEverythingAndNamesTheLine)
{
    // Three points are added so that there is a solution, a report and a modified flag to lose. A
    // loader that wrote into the document while reading would fail the comparisons below.
    doc.AddObservation(0, 0);
    doc.AddObservation(1, 1);
    doc.AddObservation(2, 3);
    const auto pointsBefore = doc.m_points;
    const auto solutionBefore = doc.m_solution;
    const auto reportBefore = Report();
    const QString pathBefore = doc.GetPathName();

    // The x value 1.5 can be read, but "abc" stands where y should be, on the third line of the
    // file. The line is 108 characters long, so the message quotes its first 80 and adds three
    // dots.
    const std::string longLine = "1.5 abc " + std::string(100, 'z');
    ASSERT_FALSE(doc.OnOpenDocument(
        WriteFile("bad.txt", QByteArray::fromStdString("2\n1,2\n" + longLine + "\n"))));
    EXPECT_EQ(doc.m_points, pointsBefore);
    EXPECT_EQ(doc.m_solution, solutionBefore);
    EXPECT_EQ(Report(), reportBefore);
    EXPECT_EQ(doc.GetPathName(), pathBefore);
    EXPECT_TRUE(doc.IsModified());

    ASSERT_EQ(errors.size(), 1);
    // The box's fixed text, then the line and the reason the console gives.
    const QString expected =
        "File is not in the expected format:\n\nFirst line: <Number of points to follow>\n"
        "Remaining lines: <x>,<y>\n\nAn initial # will ignore the line.\n\n"
        "Line 3: no number (y) follows the separator: \"" +
        QString::fromStdString(longLine.substr(0, 80)) + "...\"";
    EXPECT_EQ(errors[0], expected);

    // Control characters are shown, not passed to the message box.
    errors.clear();
    // The length is passed because the content contains a zero byte, at which a QByteArray built
    // from a plain C string would end. In the message such bytes appear as \x and two upper-case
    // hex digits.
    ASSERT_FALSE(doc.OnOpenDocument(WriteFile("nul.txt", QByteArray("1\n\0\x1b,2\n", 8))));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith("Line 2: the line does not begin with a number (x): \"\\x00\\x1B,2\"")) << errors[0].toStdString();
}

// A named pipe is read once: the document neither hangs on it nor loses what
// was written into it; a wait for a writer can be stopped.
TEST_F(DocumentTest, OpensANamedPipe)
{
    // mkfifo takes a byte string, so the name goes through encodeName here and through decodeName
    // when it is handed back to Qt.
    const QByteArray fifo = QFile::encodeName(dir.filePath("points.fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const Watchdog watchdog("the named pipe's writer and the document's reads of it");
    // Opening a named pipe for writing blocks until some reader opens it, so the writer needs a
    // thread of its own while the document reads on this one.
    std::thread writer([&] {
        QFile file(QFile::decodeName(fifo));
        if (file.open(QIODevice::WriteOnly))
            file.write("3\n0,1\n1,3\n2,5\n");
    });
    const bool opened = doc.OnOpenDocument(QFile::decodeName(fifo));
    // The join must come before ASSERT_TRUE, which leaves the test on failure: destroying a thread
    // that was not joined ends the whole program.
    writer.join();
    ASSERT_TRUE(opened) << errors.join("\n").toStdString();
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 1, 1, 3, 2, 5}));
    EXPECT_EQ(doc.m_solution.size(), 2u);
    EXPECT_TRUE(errors.isEmpty());

    // Nobody writes: Cancel stops the wait, and leaves everything as it
    // was, without a message.
    doc.SetWorkRunner([](const QString&, WorkProgress& progress, const std::function<void()>& work) {
        // The work gets its own thread so that this one can cancel it. The pause gives it time to
        // reach the wait for a writer. The join returns only if Cancel really ends that wait, and
        // the runner must not return while the work is still running.
        std::thread job(work);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        progress.Cancel();
        job.join();
    });
    const auto reportBefore = Report();
    EXPECT_FALSE(doc.OnOpenDocument(QFile::decodeName(fifo)));
    // Both a cancelled and a failed open return false. WasCancelled tells them apart, and only a
    // failure brings up a message.
    EXPECT_TRUE(doc.WasCancelled());
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 1, 1, 3, 2, 5}));
    EXPECT_EQ(Report(), reportBefore);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DocumentTest, OldMacLineEndsAreNamedNotSilentlyEmpty)
{
    doc.AddObservation(1, 1);
    // The content has no line feed, only carriage returns. Unlike a rejected file, this one opens
    // successfully and replaces the earlier point with an empty document, so the message is the
    // user's only sign that the points were not read.
    ASSERT_TRUE(doc.OnOpenDocument(WriteFile("mac.txt", "3\r0,1\r1,3\r2,5\r")));
    EXPECT_TRUE(doc.m_points.empty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("old Mac line ends")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("mac.txt"));
}

TEST_F(DocumentTest, AFileThatCannotBeOpenedIsReported)
{
    // One point is enough to show that a failed open leaves the existing points alone.
    doc.m_points = {1, 2};
    EXPECT_FALSE(doc.OnOpenDocument(dir.filePath("missing.txt")));
    EXPECT_EQ(doc.m_points, (std::vector<double>{1, 2}));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("missing.txt"));
}

TEST_F(DocumentTest, SaveAndReopenKeepsEveryPoint)
{
    // The values mix large coordinates with many digits and a very small negative one. They are
    // compared for exact equality after reopening, so the save must write enough digits to give
    // back the identical doubles.
    doc.AddObservation(412345.678, 5123456.789);
    doc.AddObservation(0.1, -2.5e-7);
    ASSERT_TRUE(doc.IsModified());
    const QString path = dir.filePath("saved.txt");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);

    // Copied before OnNewDocument, which empties m_points.
    const auto saved = doc.m_points;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.m_points, saved);
}

TEST_F(DocumentTest, AFailedSaveIsReportedAndChangesNothing)
{
    doc.AddObservation(1, 2);
    const QString path = dir.filePath("no-such-folder/points.txt");
    // The folder does not exist, so the system refuses with ENOENT. The path and the clean state
    // are taken over only after a successful save, so the document stays modified and unnamed.
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(path));
    // Said once, with the reason.
    EXPECT_EQ(errors[0].count("Cannot save"), 1) << errors[0].toStdString();
    EXPECT_EQ(errors[0].count(path), 1) << errors[0].toStdString();
    // The system's wording for ENOENT depends on platform and language, so the expected text is
    // fetched at run time and not written out.
    EXPECT_TRUE(errors[0].contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // A named pipe that no program reads: refused at once, not waited for.
    errors.clear();
    const QString fifo = dir.filePath("out.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        // The inner braces end the watchdog's lifetime right after the save, so the checks that
        // follow are outside its watch. A plain blocking open for writing would wait here until a
        // reader appeared.
        const Watchdog watchdog("the save to a named pipe that nobody reads");
        EXPECT_FALSE(doc.OnSaveDocument(fifo));
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("no program is reading")) << errors[0].toStdString();

    // No points: nothing is written over an existing file.
    const QString existing = WriteFile("keep.txt", "1\n3,4\n");
    ASSERT_TRUE(doc.OnNewDocument());
    // The save has to refuse before it opens the file for writing, because opening would already
    // cut the existing content to nothing.
    EXPECT_FALSE(doc.OnSaveDocument(existing));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "1\n3,4\n");
}

TEST_F(DocumentTest, ModifiedFlagThroughEachOperation)
{
    QSignalSpy changes(&doc, &CHalvemorrinDoc::modifiedChanged);
    // With no points there is nothing to remove, so neither the flag nor the signal may move.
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
    // The signal is sent only when the flag really changes: the first add sets it, New clears it,
    // the removal sets it and SetModifiedFlag(false) clears it. The removal on the empty document
    // and the last RunAdjustment add nothing, which makes four.
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(DocumentTest, NothingIsAppendedWithoutPoints)
{
    doc.SetOptionsDialog([](OptionsSettings& settings) {
        settings.verbosity = 3;
        return true;
    });
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    doc.OnOptions();
    doc.m_shape = Ellipse;
    doc.RunAdjustment();
    EXPECT_EQ(list.Count(), 0);
    // One update comes from OnOptions and one from RunAdjustment. Without points both still
    // refresh the views, because the figure or the settings may have changed.
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(doc.m_verbosity, 3);
}

TEST_F(DocumentTest, OptionsOkRerunsAndCancelDoesNothing)
{
    doc.m_points = {0, 1, 1, 3, 2, 5};
    doc.RunAdjustment();
    const auto first = Report();

    bool accept = true;
    // accept is captured by reference, so setting it to false later turns the same dialog from OK
    // to Cancel without installing another one.
    doc.SetOptionsDialog([&](OptionsSettings& settings) {
        if (!accept)
            return false;
        settings.verbosity = 1;
        settings.decimals = 2;
        return true;
    });
    doc.OnOptions();
    // OK runs the adjustment again and appends a second report. It must match the first line for
    // line, although the dialog has also set decimals to 2.
    auto twice = first;
    twice.insert(twice.end(), first.begin(), first.end());
    EXPECT_EQ(Report(), twice);
    EXPECT_EQ(doc.m_decimals, 2);

    accept = false;
    // After Cancel not even a rerun is allowed, since that would append a third report.
    doc.OnOptions();
    EXPECT_EQ(Report(), twice);

    // The settings survive New and Open.
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnOpenDocument(WriteFile("p.txt", "1\n1,1\n")));
    EXPECT_EQ(doc.m_decimals, 2);
}


TEST_F(DocumentTest, TheOrthogonalMethodGivesThePrecisionAndFlagsTheOutlier)
{
    // Twelve points on a circle of radius 10 about (3, 2), the fifth 0.5
    // too far out: with a priori 0.01 it is the one outlier.
    for (int k = 0; k < 12; ++k) {
        const double phi = k * 3.141592653589793 / 6 + 0.1;
        // Apart from k = 4 the radius differs from 10 by at most 0.002: for k = 2, 14 % 5 is 4,
        // which gives 10.002. The fifth point lies at 10.5, an error of fifty times the a priori
        // 0.01, so one outlier is expected and no borderline cases.
        const double r = 10 + (k == 4 ? 0.5 : 0.001 * ((k * 7) % 5 - 2));
        doc.m_points.push_back(3 + r * std::cos(phi));
        doc.m_points.push_back(2 + r * std::sin(phi));
    }
    doc.m_shape = Circle;
    doc.SetOptionsDialog([](OptionsSettings& settings) {
        // These checks run inside the dialog: they confirm that it opens with the document's
        // current settings, here the defaults, before it changes them.
        EXPECT_EQ(settings.fit.method, FitMethod::Condition);
        EXPECT_EQ(settings.fit.aprioriSigma, 1);
        EXPECT_EQ(settings.fit.alpha, 0.05);
        EXPECT_EQ(settings.fit.alphaOutlier, 0.001);
        settings.fit.method = FitMethod::Orthogonal;
        settings.fit.aprioriSigma = 0.01;
        settings.fit.alphaOutlier = 0.01;
        return true;
    });
    doc.OnOptions();
    // The outlier test's significance reaches the fit: z(0.995) from the
    // normal tables.
    EXPECT_EQ(doc.m_settings.alphaOutlier, 0.01);
    ASSERT_NE(doc.Result(), nullptr);
    EXPECT_EQ(doc.Result()->Settings().alphaOutlier, 0.01);
    // The test is two-sided, so a significance of 0.01 leaves 0.005 in each tail and the limit is
    // the normal value at 0.995. The default of 0.001 would give a larger limit, which shows that
    // the new setting arrived.
    EXPECT_NEAR(doc.Result()->OutlierCritical(), 2.575829, 1e-6);
    EXPECT_EQ(doc.m_settings.method, FitMethod::Orthogonal);
    EXPECT_EQ(doc.m_settings.aprioriSigma, 0.01);
    ASSERT_EQ(doc.m_solution.size(), 3u);
    ASSERT_NE(doc.Result(), nullptr);
    EXPECT_EQ(doc.Result()->Method(), FitMethod::Orthogonal);
    EXPECT_EQ(doc.Result()->StdDevs().size(), 3u);
    EXPECT_EQ(doc.Result()->StandardizedResiduals().size(), 12u);
    // Outliers are listed by zero-based point index, so the fifth point appears as 4.
    EXPECT_EQ(doc.Result()->Outliers(), (std::vector<std::int32_t>{4}));
    const auto lines = Report();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Orthogonal distances: tests of the model"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Significance of each outlier test  0.010000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Outlier test of the points         ***FAILS***"),
              lines.end());

    // Back to the condition equations: the condition method's results only.
    doc.SetOptionsDialog([](OptionsSettings& settings) {
        // The second dialog must open with what the first one stored. It changes only the method,
        // and the a priori value is expected to survive although the condition method makes no
        // tests with it.
        EXPECT_EQ(settings.fit.method, FitMethod::Orthogonal);
        EXPECT_EQ(settings.fit.aprioriSigma, 0.01);
        settings.fit.method = FitMethod::Condition;
        return true;
    });
    doc.OnOptions();
    EXPECT_EQ(doc.m_solution.size(), 3u);
    ASSERT_NE(doc.Result(), nullptr);
    EXPECT_EQ(doc.Result()->Method(), FitMethod::Condition);
    EXPECT_FALSE(doc.Result()->TestsMade());
    EXPECT_TRUE(doc.Result()->Outliers().empty());
    // The orthogonal settings stay for the next time.
    EXPECT_EQ(doc.m_settings.aprioriSigma, 0.01);
}
TEST_F(DocumentTest, GeneratesAndFitsTwentyCirclePoints)
{
    doc.AddObservation(1, 1);
    // A fixed seed makes the generated points the same in each run, so the tolerances below cannot
    // fail by chance.
    doc.SetGeneratorSeed(42u);
    // Starts as a different figure from the expected one, so the Circle checked later can only
    // have come from the settings offered to the dialog.
    FitShape offered = Line;
    doc.SetTestPointsDialog([&](TestPointsSettings& settings) {
        offered = settings.figure;
        EXPECT_EQ(settings.count, 20);
        EXPECT_EQ(settings.errorLevel, 1);
        return true;
    });
    doc.OnGenerateTestCircle();
    EXPECT_EQ(offered, Circle);
    EXPECT_EQ(doc.m_shape, Circle);
    ASSERT_EQ(doc.m_points.size(), 40u);
    ASSERT_EQ(doc.m_solution.size(), 3u);
    // The three unknowns come in the order centre x, centre y, radius, here close to the offered
    // circle about (0, 100) with radius 50.
    EXPECT_NEAR(doc.m_solution[0], 0, 1);
    EXPECT_NEAR(doc.m_solution[1], 100, 1);
    EXPECT_NEAR(doc.m_solution[2], 50, 1);
    for (std::size_t i = 0; i < doc.m_points.size(); i += 2) {
        // Measures each generated point's distance from the intended centre and not from the
        // fitted one, so it checks the generator independently of the adjustment.
        const double r = std::hypot(doc.m_points[i], doc.m_points[i + 1] - 100);
        EXPECT_NEAR(r, 50, 0.6);
    }
    // A new document's report list holds this run's report only.
    const auto report = Report();
    EXPECT_EQ(report.front(), kSeparator);
    EXPECT_EQ(std::count(report.begin(), report.end(), kSeparator), 1);
    EXPECT_TRUE(doc.IsModified());
    // Generated points form a new document with no file behind it: it is modified at once, and a
    // save has no earlier path to fall back on.
    EXPECT_TRUE(doc.GetPathName().isEmpty());
}

TEST_F(DocumentTest, ParametersThatGiveNoNumbersAreRefusedAndTheDocumentStays)
{
    ASSERT_TRUE(doc.OnOpenDocument(WriteFile("p.txt", "3\n0,0\n1,1\n2,3\n")));
    const auto points = doc.m_points;
    const auto report = Report();
    doc.SetTestPointsDialog([](TestPointsSettings& settings) {
        // The refusal has to come before anything is published: the points, figure, report, path
        // and clean state of the opened file are all checked below.
        settings.parameters[2] = 1e200;  // the radius
        return true;
    });
    doc.OnGenerateTestCircle();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(
        "No test points were generated: the figure's parameters are too large: point 1 of 20 would be x "))
        << errors[0].toStdString();
    EXPECT_EQ(doc.m_points, points);
    EXPECT_EQ(Report(), report);
    EXPECT_EQ(doc.m_shape, Line);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.GetPathName().isEmpty());
}

TEST_F(DocumentTest, GenerationSwitchedToAnotherFigureAndCancel)
{
    doc.SetGeneratorSeed(1u);
    doc.SetTestPointsDialog([](TestPointsSettings& settings) {
        settings.figure = Ellipse;
        return true;
    });
    doc.OnGenerateTestLine();
    // The command only proposes a figure. The one chosen in the dialog decides what is generated
    // and fitted, hence five unknowns and not two.
    EXPECT_EQ(doc.m_shape, Ellipse);
    EXPECT_EQ(doc.m_solution.size(), 5u);

    const auto points = doc.m_points;
    const auto report = Report();
    doc.SetTestPointsDialog([](TestPointsSettings& settings) {
        // The dialog edits the count and then cancels. The edit must be dropped along with the
        // generation.
        settings.count = 3;
        return false;
    });
    doc.OnGenerateTestCircle();
    EXPECT_EQ(doc.m_points, points);
    EXPECT_EQ(Report(), report);
    EXPECT_EQ(doc.m_shape, Ellipse);
}

// Every kind of change to the points, made on an opened (unmodified)
// circle file: undoing it must give back the very same document, fitted
// again, and redoing it the changed one.
struct ChangeCase {
    // Used as the last part of the test's name, so it must be unique in the list and consist of
    // letters and digits.
    const char* name;
    // A plain function pointer, so a case can be a named function or a lambda without captures.
    void (*change)(CHalvemorrinDoc& doc);
    const char* undoText;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name when a
// test fails. It must stay in the same namespace as ChangeCase.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class UndoTest : public DocumentTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    // What must come back after undo and redo. The doubles are compared exactly, so fitting the
    // same points again must give the same bits and not just a close solution.
    struct State {
        std::vector<double> points;
        std::vector<double> solution;
        FitShape shape;
        QString path;
        bool modified;

        bool operator==(const State& o) const
        {
            return points == o.points && solution == o.solution && shape == o.shape && path == o.path &&
                   modified == o.modified;
        }
    };
    State Now() const { return {doc.m_points, doc.m_solution, doc.m_shape, doc.GetPathName(), doc.IsModified()}; }
    long Reports() const
    {
        const auto lines = Report();
        return std::count(lines.begin(), lines.end(), kSeparator);
    }
};

TEST_P(UndoTest, UndoGivesBackTheDocumentAndRedoTheChangeEachFittedAgain)
{
    const ChangeCase& c = GetParam();
    doc.m_shape = Circle;
    ASSERT_TRUE(doc.OnOpenDocument(WriteFile("ring.txt", "5\n10,0\n0,10\n-10,0\n0,-10.5\n7,7\n")));
    const State opened = Now();
    ASSERT_EQ(opened.solution.size(), 3u);
    // Opening a file is not a step of its own, so undo cannot go back past the opened document.
    EXPECT_FALSE(doc.UndoStack()->canUndo());

    c.change(doc);
    const State changed = Now();
    EXPECT_NE(changed.points, opened.points);
    EXPECT_TRUE(changed.modified);
    EXPECT_EQ(doc.UndoStack()->undoText().toStdString(), c.undoText);

    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    // Counted after the change, because a generation starts the report list afresh and an earlier
    // count would be of no use. Undo and redo then add one report each.
    const long reports = Reports();
    doc.UndoStack()->undo();
    EXPECT_EQ(Now(), opened);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(Reports(), reports + 1);

    doc.UndoStack()->redo();
    EXPECT_EQ(Now(), changed);
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(Reports(), reports + 2);
}

void ImportInPlace(CHalvemorrinDoc& doc)
{
    // Seven numbers: three pairs and a lone 4 without a y. Undo and redo must work for a list that
    // does not end in a whole point, too.
    doc.ReplacePoints({0, 1, 1, 3, 2, 5, 4}, Line, "Import Points");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UndoTest,
    ::testing::Values(
        ChangeCase{"Add", [](CHalvemorrinDoc& doc) { doc.AddObservation(3, -9); }, "Add Point"},
        // A middle point, so that undoing must put it back in its place.
        ChangeCase{"Remove", [](CHalvemorrinDoc& doc) { doc.RemoveObservation(0.1, 9.9); }, "Remove Point"},
        ChangeCase{"Paste", [](CHalvemorrinDoc& doc) { doc.AddPoints({1, 2, 3, 4, 5}, "Paste 2 Points"); },
                   "Paste 2 Points"},
        ChangeCase{"Generate",
                   [](CHalvemorrinDoc& doc) {
                       // This function runs only once. Undo and redo go through the stack, so redo
                       // must bring back these same points without a new seed or dialog.
                       doc.SetGeneratorSeed(5u);
                       doc.SetTestPointsDialog([](TestPointsSettings& settings) {
                           // The figure differs from the one the command offers, and the undo text
                           // must name the figure generated: "Generate Test Ellipse".
                           settings.figure = Ellipse;
                           return true;
                       });
                       doc.OnGenerateTestLine();
                   },
                   "Generate Test Ellipse"},
        ChangeCase{"Import", ImportInPlace, "Import Points"}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST_F(DocumentTest, TheModifiedFlagFollowsTheSavedStateThroughUndoAndRedo)
{
    doc.AddObservation(0, 0);
    doc.AddObservation(1, 1);
    const QString path = dir.filePath("saved.txt");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    doc.AddObservation(2, 3);
    EXPECT_TRUE(doc.IsModified());

    QUndoStack& stack = *doc.UndoStack();
    // The stack held two steps at the save and holds three now, so one undo reaches the saved
    // state. Another undo leaves it in the other direction, and that counts as modified as well.
    stack.undo();  // back to what was saved
    EXPECT_FALSE(doc.IsModified());
    stack.undo();  // before it
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 0}));
    stack.redo();
    EXPECT_FALSE(doc.IsModified());

    // A new change after undoing drops the steps that were undone.
    stack.undo();
    // The stack again holds two steps, as at the save, but the second one is a different point.
    // Comparing the number of steps alone would wrongly call the document unmodified.
    doc.AddObservation(9, 9);
    EXPECT_FALSE(stack.canRedo());
    EXPECT_TRUE(doc.IsModified());

    // Marked modified by hand, no state is the saved one any more.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    doc.SetModifiedFlag(true);
    // Undo and redo return to the very step at which the document was saved, yet the flag must
    // stay set after the explicit SetModifiedFlag(true).
    stack.undo();
    stack.redo();
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocumentTest, NewAndOpenEmptyTheUndoStack)
{
    doc.AddObservation(1, 2);
    doc.AddObservation(3, 4);
    ASSERT_TRUE(doc.UndoStack()->canUndo());
    doc.OnNewDocument();
    EXPECT_FALSE(doc.UndoStack()->canUndo());
    EXPECT_FALSE(doc.UndoStack()->canRedo());

    doc.AddObservation(1, 2);
    // Leaves a step that can be redone, so that opening a file is seen to clear the redo side and
    // not only the undo side.
    doc.UndoStack()->undo();
    ASSERT_TRUE(doc.UndoStack()->canRedo());
    ASSERT_TRUE(doc.OnOpenDocument(WriteFile("p.txt", "1\n1,1\n")));
    EXPECT_FALSE(doc.UndoStack()->canRedo());
    EXPECT_FALSE(doc.IsModified());

    // A rejected file changes nothing, the stack included.
    doc.AddObservation(5, 5);
    ASSERT_FALSE(doc.OnOpenDocument(WriteFile("bad.txt", "x\n")));
    EXPECT_TRUE(doc.UndoStack()->canUndo());
}

TEST_F(DocumentTest, UndoingAReplacementGivesBackTheFileNameUnlessSavedElsewhere)
{
    const QString first = WriteFile("first.txt", "3\n0,1\n1,3\n2,5\n");
    ASSERT_TRUE(doc.OnOpenDocument(first));

    doc.SetGeneratorSeed(3u);
    doc.SetTestPointsDialog([](TestPointsSettings&) { return true; });
    doc.OnGenerateTestCircle();
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    // The generated points start a report of their own.
    const auto report = Report();
    EXPECT_EQ(report.front(), kSeparator);
    EXPECT_EQ(std::count(report.begin(), report.end(), kSeparator), 1);

    // The generation had taken the file name away. Undoing it brings back the points together with
    // the path, the figure and the unmodified state of the opened file.
    doc.UndoStack()->undo();
    EXPECT_EQ(doc.GetPathName(), first);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_shape, Line);

    // Saved under another name, the document keeps that name both ways.
    doc.UndoStack()->redo();
    const QString second = dir.filePath("second.txt");
    ASSERT_TRUE(doc.OnSaveDocument(second));
    doc.UndoStack()->undo();
    // The save gave the document a new name, so undo must not return to the old one. The points
    // are now those of first.txt while the file on disk holds the circle, hence modified. Redo
    // reaches the saved points again.
    EXPECT_EQ(doc.GetPathName(), second);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 1, 1, 3, 2, 5}));
    doc.UndoStack()->redo();
    EXPECT_EQ(doc.GetPathName(), second);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentTest, ChangesThatChangeNothingAreNoSteps)
{
    doc.RemoveObservation(1, 1);  // no points
    doc.AddPoints({}, "Paste");
    doc.AddPoints({7}, "Paste");  // half a point
    EXPECT_FALSE(doc.UndoStack()->canUndo());
    EXPECT_FALSE(doc.IsModified());
}

// ---- Long work: the runner the shell hands in, and Cancel

// Everything an operation may change, to compare before and after.
struct DocumentState {
    // State() fills this structure by position, so the order of the fields matters. A new field
    // has to be added here, in the comparison and in State(), or a change to it would go
    // unnoticed.
    std::vector<double> points, adjusted, solution, residuals;
    std::vector<std::string> report;
    bool modified = false;
    QString path;
    FitShape shape = Line;
    std::int32_t verbosity = 0, decimals = 0;
    // The undo stack: where it stands, how many steps and which is clean.
    int undoIndex = 0, undoCount = 0, cleanIndex = 0;
    FitSettings settings;
    // The very result shown: a cancelled operation keeps it, not a copy.
    std::shared_ptr<const FitResult> result;

    bool operator==(const DocumentState& o) const
    {
        return points == o.points && adjusted == o.adjusted && solution == o.solution
               && residuals == o.residuals && report == o.report && modified == o.modified
               && path == o.path && shape == o.shape && verbosity == o.verbosity
               && decimals == o.decimals && undoIndex == o.undoIndex
               && undoCount == o.undoCount && cleanIndex == o.cleanIndex && settings == o.settings
               && result == o.result;
    }
};

struct Operation {
    const char* name;
    // Runs the operation on a document that holds a fitted circle file, one
    // added point and a second one added and undone; true when it reports
    // success.
    std::function<bool(CHalvemorrinDoc& doc, const QString& otherFile)> run;
};

void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

const Operation kOperations[] = {
    {"Open", [](CHalvemorrinDoc& d, const QString& f) { return d.OnOpenDocument(f); }},
    {"Generate",
     [](CHalvemorrinDoc& d, const QString&) {
         d.SetTestPointsDialog([](TestPointsSettings& s) {
             s.figure = Ellipse;
             s.count = 500;
             return true;
         });
         // OnGenerateTestLine returns nothing, so success is read from the points. This works
         // because the 500 generated points cannot equal the few already in the document.
         const auto before = d.m_points;
         d.OnGenerateTestLine();
         return d.m_points != before;
     }},
    {"Add", [](CHalvemorrinDoc& d, const QString&) { return d.AddObservation(3, 7); }},
    {"Paste", [](CHalvemorrinDoc& d, const QString&) { return d.AddPoints({3, 7, 4, 8}, "Paste"); }},
    {"Import",
     [](CHalvemorrinDoc& d, const QString&) {
         return d.ReplacePoints({0, 1, 1, 3, 2, 5.5}, Line, "Import");
     }},
    {"Undo", [](CHalvemorrinDoc& d, const QString&) { return d.Undo(); }},
    {"Redo", [](CHalvemorrinDoc& d, const QString&) { return d.Redo(); }},
    {"Remove", [](CHalvemorrinDoc& d, const QString&) { return d.RemoveObservation(0, 0); }},
    {"ChangeFigure",
     [](CHalvemorrinDoc& d, const QString&) {
         // The figure is changed before the work starts, so a cancelled run must put the old one
         // back by itself. CancelLeavesTheDocumentAsItWas checks this.
         d.m_shape = Ellipse;
         return d.RunAdjustment();
     }},
    {"Options",
     [](CHalvemorrinDoc& d, const QString&) {
         d.SetOptionsDialog([](OptionsSettings& settings) {
             settings.verbosity = 2;
             settings.decimals = 3;
             settings.fit.method = FitMethod::Orthogonal;
             settings.fit.aprioriSigma = 0.1;
             settings.fit.alpha = 0.01;
             settings.fit.alphaOutlier = 0.01;
             return true;
         });
         // OnOptions returns nothing either. The verbosity stands in for success, which requires
         // it to differ from 2 beforehand.
         const auto before = d.m_verbosity;
         d.OnOptions();
         return d.m_verbosity != before;
     }},
};

class LongWorkTest : public DocumentTest, public ::testing::WithParamInterface<Operation> {
protected:
    // Opens a file with 12 points, adds two and undoes the second. The document is left with 13
    // points, one step to undo, one to redo and a modified flag, so the operations Undo and Redo
    // both have something to do.
    void SetUp() override
    {
        doc.SetGeneratorSeed(7u);
        doc.m_shape = Circle;
        QByteArray circle = "12\n";
        // The loop must write as many lines as the count at the top of the file says. The x values
        // are shifted by 0, 0.01 or 0.02, so the fit leaves residuals that are not all zero.
        for (int i = 0; i < 12; ++i)
            circle += QByteArray::number(10 * std::cos(i * 0.5) + 0.01 * (i % 3)) + ","
                      + QByteArray::number(10 * std::sin(i * 0.5)) + "\n";
        ASSERT_TRUE(doc.OnOpenDocument(WriteFile("circle.txt", circle)));
        ASSERT_TRUE(doc.AddObservation(0, 10.2));
        ASSERT_TRUE(doc.AddObservation(-10.1, 0));
        ASSERT_TRUE(doc.Undo());
        otherFile = WriteFile("line.txt", "3\n0,1\n1,3\n2,5.1\n");
        errors.clear();
    }

    DocumentState State() const
    {
        const QUndoStack& stack = *doc.UndoStack();
        return {doc.m_points,       doc.m_adjustedPoints, doc.m_solution,    doc.m_residuals,
                Report(),           doc.IsModified(),     doc.GetPathName(), doc.m_shape,
                doc.m_verbosity,    doc.m_decimals,       stack.index(),     stack.count(),
                stack.cleanIndex(), doc.m_settings,       doc.Result()};
    }

    QString otherFile;
};

// Nothing of an operation shows until its work has returned: the runner
// gets the whole work, and the document looks unchanged after it ran.
TEST_P(LongWorkTest, PublishesOnlyWhenTheWorkHasFinished)
{
    int runs = 0;
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    doc.SetWorkRunner([&](const QString& title, WorkProgress& progress, const std::function<void()>& work) {
        ++runs;
        EXPECT_FALSE(title.isEmpty());
        // Copies what the user can see before the work, so that any value the work publishes too
        // early shows up as a difference right after it returns.
        const std::vector<std::string> report = Report();
        const bool modified = doc.IsModified();
        const QString path = doc.GetPathName();
        const auto solution = doc.m_solution;
        work();
        EXPECT_EQ(updates.count(), 0);
        EXPECT_EQ(Report(), report);
        EXPECT_EQ(doc.IsModified(), modified);
        EXPECT_EQ(doc.GetPathName(), path);
        EXPECT_EQ(doc.m_solution, solution);
        EXPECT_TRUE(doc.IsBusy());
        // The work says what it did last: the fit.
        EXPECT_EQ(progress.Current().text.rfind("Fitting the ", 0), 0u) << progress.Current().text;
    });
    ASSERT_TRUE(GetParam().run(doc, otherFile));
    // Reading or generating, fitting and preparing the result must all go through one call of the
    // runner. A second call would mean a second wait and a point between them where Cancel leaves
    // things half done.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_FALSE(doc.IsBusy());
    EXPECT_FALSE(doc.WasCancelled());
    EXPECT_TRUE(errors.isEmpty());
}

// Cancel before the work starts, or after it has done everything: either
// way the document stays exactly as it was.
TEST_P(LongWorkTest, CancelLeavesTheDocumentAsItWas)
{
    for (const bool afterTheWork : {false, true}) {
        doc.SetWorkRunner([&](const QString&, WorkProgress& progress, const std::function<void()>& work) {
            // In the first round the work starts already cancelled. In the second it completes,
            // and the Cancel after it must still make the document throw the finished result away.
            if (!afterTheWork)
                progress.Cancel();
            work();
            progress.Cancel();
        });
        const DocumentState before = State();
        QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
        EXPECT_FALSE(GetParam().run(doc, otherFile)) << (afterTheWork ? "after" : "before");
        // Both rounds use the same document, so anything the first one left behind would also be
        // carried into the second.
        EXPECT_TRUE(State() == before) << (afterTheWork ? "after" : "before");
        EXPECT_TRUE(doc.WasCancelled());
        EXPECT_FALSE(doc.IsBusy());
        EXPECT_TRUE(errors.isEmpty());
        // The views hear of it only when a figure or setting went back.
        const bool chose = std::string(GetParam().name) == "ChangeFigure"
                           || std::string(GetParam().name) == "Options";
        EXPECT_EQ(updates.count(), chose ? 1 : 0);
    }
}

// While one operation's work runs, every other change is refused and
// changes nothing.
TEST_P(LongWorkTest, RefusesOtherChangesWhileTheWorkRuns)
{
    doc.SetWorkRunner([&](const QString&, WorkProgress&, const std::function<void()>& work) {
        const DocumentState before = State();
        // These calls are made from inside the runner, while the document is busy. There is a
        // readable file, a step to undo and one to redo, so those refusals come from the running
        // work and not from a lack of anything to do.
        EXPECT_FALSE(doc.OnNewDocument());
        EXPECT_FALSE(doc.OnOpenDocument(otherFile));
        EXPECT_FALSE(doc.AddObservation(1, 1));
        EXPECT_FALSE(doc.RemoveObservation(1, 1));
        EXPECT_FALSE(doc.RunAdjustment());
        EXPECT_FALSE(doc.Undo());
        EXPECT_FALSE(doc.Redo());
        EXPECT_FALSE(doc.AddPoints({1, 1}, "Paste"));
        doc.OnGenerateTestCircle();
        doc.OnOptions();
        // The two calls just above return nothing, so this comparison is what shows that they
        // changed nothing.
        EXPECT_TRUE(State() == before);
        work();
    });
    EXPECT_TRUE(GetParam().run(doc, otherFile));
}

INSTANTIATE_TEST_SUITE_P(Operations, LongWorkTest, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return info.param.name; });

// The generation's work stops at the user's Cancel instead of making all
// its points first.
TEST_F(DocumentTest, CancellingAGenerationStopsItsWork)
{
    doc.SetTestPointsDialog([](TestPointsSettings& s) {
        s.count = 10000000;
        return true;
    });
    // Stays -1 unless the work ended short of its total, so the final check fails if the
    // generation ran to its end.
    std::int64_t reachedBeforeEnd = -1;
    doc.SetWorkRunner([&](const QString&, WorkProgress& progress, const std::function<void()>& work) {
        const Watchdog watchdog("the generation's first progress and its end after Cancel");
        std::thread worker(work);
        // Waits until the work has counted its first progress, so that Cancel arrives in the
        // middle of it and not before the start.
        while (progress.Current().done == 0)
            std::this_thread::yield();
        progress.Cancel();
        // The progress is read only after the join, when the work can no longer change it, and the
        // runner may not return before that.
        worker.join();
        const WorkProgress::State state = progress.Current();
        if (state.done < state.total)
            reachedBeforeEnd = state.done;
    });
    doc.OnGenerateTestEllipse();
    EXPECT_TRUE(doc.WasCancelled());
    EXPECT_TRUE(doc.m_points.empty());
    EXPECT_GE(reachedBeforeEnd, 0);
}

// The iteration a progress text of the fit names, 0 for any other text.
int IterationInText(const std::string& text)
{
    const std::string marker = ", iteration ";
    const auto at = text.rfind(marker);
    // atoi reads the digits after the last marker, so a text ending in ", iteration 3" gives 3. A
    // result of 0 therefore means that no iteration has been named yet.
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + marker.size());
}

// Cancel reaches the fit itself: once the user cancels during the first
// iteration, the engine asks once more and stops, instead of running on to
// convergence before the document throws the result away.
TEST_F(DocumentTest, CancellingAFitStopsItAtItsNextIteration)
{
    // Enough points that an iteration takes a while, on a circle that needs
    // several iterations from its start values.
    std::vector<double> points;
    const int count = 400000;
    for (int k = 0; k < count; ++k) {
        const double phi = 6.283185307179586 * k / count;
        // k % 7 - 3 runs from -3 to 3, so the radius lies between 24.85 and 25.15 about the centre
        // (3, -1). The scatter keeps the points from fitting the circle exactly.
        const double radius = 25 + (k % 7 - 3) * 0.05;
        points.push_back(3 + radius * std::cos(phi));
        points.push_back(-1 + radius * std::sin(phi));
    }
    int seen = 0, atCancel = 0, last = 0;
    bool finishedFirst = false;
    doc.SetWorkRunner([&](const QString&, WorkProgress& progress, const std::function<void()>& work) {
        const Watchdog watchdog("the fit's end after Cancel", std::chrono::seconds(10));
        // Written by the worker and polled by this thread, so it has to be atomic.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        // The first progress report of the fit, within a few seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The assignment inside the condition keeps the first iteration seen. The loop ends on
        // that, on the end of the work or at the deadline, so a fit that never reports leads to a
        // failed check and not to an endless loop.
        while (!done && (seen = IterationInText(progress.Current().text)) == 0
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        finishedFirst = done && seen == 0;
        progress.Cancel();
        // Read after Cancel, since the fit may have gone on since seen was taken. The bound must
        // count from the iteration that was current when the user cancelled.
        atCancel = IterationInText(progress.Current().text);
        worker.join();
        last = IterationInText(progress.Current().text);
    });
    EXPECT_FALSE(doc.ReplacePoints(points, Circle, "Import"));
    EXPECT_FALSE(finishedFirst) << "the fit never reported an iteration";
    EXPECT_GE(seen, 1);
    EXPECT_GE(atCancel, seen);
    // One more iteration is allowed because the fit may already have passed its check when Cancel
    // arrived. Cancelled during iteration 1, it may name iteration 2 but not 3.
    EXPECT_LE(last, atCancel + 1) << "the fit ran on after Cancel";
    EXPECT_TRUE(doc.WasCancelled());
    EXPECT_TRUE(doc.m_points.empty());
    EXPECT_TRUE(errors.isEmpty());

    // Uncancelled the same fit asks more often than that: the bound above
    // is one it would not meet by running to its end.
    int asked = 0;
    doc.SetWorkRunner([&](const QString&, WorkProgress& progress, const std::function<void()>& work) {
        work();
        // The work runs on this thread here, so the text left afterwards names the last iteration
        // of the complete fit.
        asked = IterationInText(progress.Current().text);
    });
    EXPECT_TRUE(doc.ReplacePoints(points, Circle, "Import"));
    EXPECT_GT(asked, 3);
}

// Uses no fixture, so no report list, hook, runner or dialog is set. The document must fit points
// without them, and an operation that needs a dialog must leave the three points, six numbers, as
// they are.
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
