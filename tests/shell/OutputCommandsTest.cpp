// The plot and the report out of the program: File > Export plot...,
// File > Save report... and File > Print....
#include "ShellTestSupport.h"

#include <QImage>
#include <QSvgRenderer>

#include <sys/stat.h>

#include "shell/OutputWnd.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotWnd.h"
#include "tests/support/Watchdog.h"

namespace {

// Opens a circle file in a visible window and runs the export, save and print commands on it, then
// reads the written files back and compares them with what the plot and the report list show. The
// target paths are set in prompts before each trigger; errors and the proposed file names collect
// there and are checked afterwards. The report reaches its pane through the event loop, so tests
// run pending events where they depend on that.
class OutputCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        app = Start();
        ASSERT_NE(app, nullptr);
        frame = app->MainFrame();
        // The window gets a fixed size and is laid out before the file is opened, so the plot has
        // a real extent to export.
        frame->resize(1000, 700);
        frame->show();
        QApplication::processEvents();
        // Set before the file is opened, so that its points are fitted as a circle; the report
        // test looks for the circle's radius.
        app->Document()->m_shape = Circle;
        ASSERT_TRUE(app->OpenDocumentFile(WriteCircle(QStringLiteral("ring.txt"))));
    }

    PlotWnd& Plot() const { return *frame->View()->Plot(); }

    // Pages in a PDF that Qt wrote.
    static int PdfPages(const QByteArray& pdf)
    {
        // Finds the page tree and reads the number after its "/Count ", which is 7 characters
        // long. From "/Count 12" and a line break it takes up to 6 characters, cuts them at the
        // break and gets 12. If either mark is missing the result is 0, so a file that is not a
        // PDF fails the page checks.
        const qsizetype at = pdf.indexOf("/Type /Pages");
        const qsizetype count = pdf.indexOf("/Count ", at);
        return at < 0 || count < 0 ? 0 : pdf.mid(count + 7, 6).split('\n').front().trimmed().toInt();
    }

    std::unique_ptr<CHalvemorrinApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(OutputCommandsTest, ExportsThePlotAsShownInEachFormat)
{
    const QSize size = Plot().PictureSize();
    ASSERT_GT(size.width(), 100);
    for (const char* name : {"plot.png", "plot.svg", "plot.pdf"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        // Set anew in each round; the ending of the name alone decides which format is written.
        prompts.otherFiles = {path};
        frame->Action(CommandId::FileExportPlot)->trigger();
        EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
        ASSERT_TRUE(QFile::exists(path));
    }
    ASSERT_EQ(prompts.fileDialogs.front().first, FileDialogKind::ExportPlot);
    // The document's name with the first format's ending, in its folder.
    EXPECT_EQ(prompts.fileDialogs.front().second, dir.filePath(QStringLiteral("ring.png")));

    // The PNG is the picture on screen, pixel for pixel.
    const QImage png(dir.filePath(QStringLiteral("plot.png")));
    // The picture's size is in logical pixels, the PNG's in device pixels: at a ratio of 2, a
    // picture of 500 by 400 gives a PNG of 1000 by 800. The SVG below keeps the logical size.
    const qreal ratio = Plot().devicePixelRatioF();
    ASSERT_EQ(png.size(), (QSizeF(size) * ratio).toSize());
    // The grab leaves out the widget's frame, and both images are brought to one pixel format so
    // that just the colors are compared.
    QImage shown = Plot().grab(Plot().contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) == shown);

    QSvgRenderer svg(dir.filePath(QStringLiteral("plot.svg")));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), size);
    EXPECT_EQ(PdfPages(ReadFile(dir.filePath(QStringLiteral("plot.pdf")))), 1);
}

TEST_F(OutputCommandsTest, AnExportNeedsAKnownEndingAndAWritableFolder)
{
    prompts.otherFiles = {dir.filePath(QStringLiteral("plot.jpg"))};
    frame->Action(CommandId::FileExportPlot)->trigger();
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral(".png, .svg or .pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("plot.jpg"))));

    // A missing folder makes the write fail whatever rights the user running the test has.
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/plot.png"));
    prompts.otherFiles = {unwritable};
    frame->Action(CommandId::FileExportPlot)->trigger();
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[1].startsWith(QStringLiteral("Cannot export the plot to \"%1\"").arg(unwritable)));

    // Cancel writes nothing and says nothing.
    prompts.otherFiles = {QString()};
    frame->Action(CommandId::FileExportPlot)->trigger();
    EXPECT_EQ(prompts.errors.size(), 2);
    // Lists the whole folder, so a temporary file left behind by a failed export would be found
    // too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"ring.txt", "settings.ini"}));
}

TEST_F(OutputCommandsTest, APipeIsWrittenThroughNeverReplacedAndNobodyReadingIsRefusedAtOnce)
{
    // The window goes the program's one way of writing a file: a named
    // pipe that no program reads must neither freeze it nor be replaced by
    // a regular file.
    const QString fifo = dir.filePath(QStringLiteral("plot.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe for writing normally waits until somebody reads it. The guard lives to the
    // end of the test and so covers both commands.
    const Watchdog watchdog("the plot's and the report's writes to named pipes that nobody reads");
    prompts.otherFiles = {fifo};
    frame->Action(CommandId::FileExportPlot)->trigger();
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith(QStringLiteral("Cannot export the plot to \"%1\"").arg(fifo)));

    const QString reportFifo = dir.filePath(QStringLiteral("ring.report"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(reportFifo).constData(), 0600), 0);
    prompts.otherFiles = {reportFifo};
    QApplication::processEvents();  // the report reaches the pane
    frame->Action(CommandId::FileSaveReport)->trigger();
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[1].startsWith(QStringLiteral("Cannot save the report to \"%1\"").arg(reportFifo)));

    for (const QString& path : {fifo, reportFifo}) {
        // The word struct is needed, since stat is also the name of the function called below. A
        // regular file put in the pipe's place would fail the check of the file type.
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << path.toStdString();
    }
}

TEST_F(OutputCommandsTest, SavesTheReportPanesTextLineByLine)
{
    const QStringList lines = frame->OutputPane()->ReportList()->Lines();
    ASSERT_GT(lines.size(), 5);
    const QString path = dir.filePath(QStringLiteral("ring.report"));
    prompts.otherFiles = {path};
    frame->Action(CommandId::FileSaveReport)->trigger();
    // The proposed name comes from the document, ring.txt, and not from the path chosen; back() is
    // the dialog just answered.
    EXPECT_EQ(prompts.fileDialogs.back().second, dir.filePath(QStringLiteral("ring-report.txt")));
    // Every line ends with a line break, the last one included, and the text is written as UTF-8.
    EXPECT_EQ(ReadFile(path), (lines.join('\n') + '\n').toUtf8());
    EXPECT_TRUE(ReadFile(path).contains("Adj. circle radius"));

    // Only a report can be saved: after New the command is grayed.
    prompts.saveAnswers = {};
    frame->Action(CommandId::FileNew)->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frame->Action(CommandId::FileSaveReport)->isEnabled());
    app->Document()->AddObservation(1, 1);
    // The command's state follows the report in the pane, which is brought up to date when events
    // run. One added point is enough to enable it again.
    QApplication::processEvents();
    EXPECT_TRUE(frame->Action(CommandId::FileSaveReport)->isEnabled());
}

TEST_F(OutputCommandsTest, PrintsThePlotAndTheReportOrNothingOnCancel)
{
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    frame->Action(CommandId::FilePrint)->trigger();  // cancelled
    EXPECT_FALSE(QFile::exists(pdf));

    // With a path set, the print command writes a PDF there; while it was unset, the same command
    // counted as cancelled.
    prompts.printTo = pdf;
    frame->Action(CommandId::FilePrint)->trigger();
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_EQ(PdfPages(ReadFile(pdf)), 1);

    // A long report runs on over further pages.
    app->Document()->m_verbosity = 3;
    // The higher verbosity shows only in a new report, so the fit is run again before printing.
    // The same PDF is then written over with more pages.
    app->Document()->RunAdjustment();
    frame->Action(CommandId::FilePrint)->trigger();
    EXPECT_GE(PdfPages(ReadFile(pdf)), 2);
}

} // namespace
