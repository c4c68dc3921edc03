// The report pane shows the current fit under its heading, keeps or drops
// the older ones as the setting says, and Copy, Save report and Print take
// the current one; Save report also writes HTML and PDF.
#include "ShellTestSupport.h"

#include <QClipboard>
#include <QDateTime>
#include <QRegularExpression>

#include "document/CHalvemorrinDoc.h"
#include "shell/OutputWnd.h"

namespace {

// Runs the whole application on a small circle file and checks what the report pane holds and what
// leaves it. The fixture starts the application, picks the circle and opens the file, which
// already puts a first report in the list. The tests then refit through the document and compare
// the list's current lines with all its lines, with the engine's own lines and with the files,
// clipboard and PDF made from them. Answers to the file dialogs are queued in `prompts` before a
// command is triggered, and error messages collect there.
class CurrentReportTest : public ShellTest {
protected:
    void SetUp() override
    {
        app = Start();
        ASSERT_NE(app, nullptr);
        frame = app->MainFrame();
        frame->resize(1000, 700);
        // The figure is chosen before the file is opened, because opening already yields a report
        // that the undo test reads as its starting point.
        app->Document()->m_shape = Circle;
        // The name holds the characters HTML must escape, which the test of the HTML report relies
        // on.
        path = WriteCircle(QStringLiteral("ring <&>\".txt"));
        ASSERT_TRUE(app->OpenDocumentFile(path));
    }

    COutputList& List() const { return *frame->OutputPane()->ReportList(); }
    CHalvemorrinDoc& Doc() const { return *app->Document(); }

    // The current report without its heading: from the separator on.
    QStringList CurrentBody() const
    {
        // The heading carries the time of the fit, so two reports of the same fit could differ in
        // it; comparing from the separator on avoids that. The separator stays as the first line,
        // and the list is empty when there is none.
        const QStringList lines = List().CurrentLines();
        const qsizetype at = lines.indexOf(QString::fromStdString(CHalvemorrinDoc::ReportSeparator()));
        return at < 0 ? QStringList() : lines.mid(at);
    }

    // Owns the main window that `frame` points to, so `frame`, List() and Doc() are good only
    // until `app` is reset.
    std::unique_ptr<CHalvemorrinApp> app;
    CMainFrame* frame = nullptr;
    QString path;
};

TEST_F(CurrentReportTest, TheHeadingNamesTheFileFigureMethodSettingsAndTime)
{
    // The heading shows whole seconds: a fit at 12:00:05.7 reads 12:00:05, which would lie before
    // a start taken at 12:00:05.6. The second of slack absorbs that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    Doc().m_settings.method = FitMethod::Orthogonal;
    Doc().m_settings.aprioriSigma = 0.25;
    Doc().m_settings.alpha = 0.1;
    ASSERT_TRUE(Doc().RunAdjustment());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QStringList lines = List().CurrentLines();
    // Guards the indexing below: four heading lines, the separator and something after it.
    ASSERT_GT(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Report of ") + path);
    EXPECT_EQ(lines[1], QStringLiteral("Figure: Circle, method: orthogonal distances"));
    EXPECT_EQ(lines[2], QStringLiteral("Settings: σ0 = 0.25, α = 0.1, α0 = 0.001"));
    const QRegularExpressionMatch time =
        QRegularExpression(QStringLiteral("^Fitted: (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)$")).match(lines[3]);
    ASSERT_TRUE(time.hasMatch()) << lines[3].toStdString();
    const QDateTime fitted = QDateTime::fromString(time.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(before <= fitted && fitted <= after) << lines[3].toStdString();
    // Then the engine's report as it always was.
    const QStringList body = CurrentBody();
    // Pins the heading to exactly four lines; the undo test counts on the same four when it skips
    // an older report's heading.
    ASSERT_EQ(lines.mid(4), body);
    QStringList engine;
    for (const std::string& line : Doc().Result()->Lines())
        engine << QString::fromStdString(line);
    EXPECT_EQ(body.mid(1), engine);
}

TEST_F(CurrentReportTest, AnUndoThatRefitsReplacesTheCurrentReportAndTheSettingKeepsOrDropsTheOlder)
{
    // The order matters: the value set last is the one looked for in the stored settings after the
    // loop, so false has to come second. Each round ends with the point undone, so the second
    // starts from the same four points as the first.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        List().SetKeepOlderFits(keep);
        const QStringList opened = CurrentBody();
        ASSERT_FALSE(opened.isEmpty());
        ASSERT_TRUE(Doc().AddObservation(7, 7));
        // Lets pending events run, so that whatever the edit has posted is done before the list is
        // read.
        QApplication::processEvents();
        const QStringList added = CurrentBody();
        EXPECT_NE(added, opened);
        EXPECT_TRUE(added.join('\n').contains(QStringLiteral("Number of observations             5")))
            << added.join('\n').toStdString();

        ASSERT_TRUE(Doc().Undo());
        QApplication::processEvents();
        EXPECT_EQ(CurrentBody(), opened);
        const QStringList all = List().Lines();
        if (keep) {
            // The undone fit's report is the newest older one.
            const qsizetype older = all.indexOf(COutputList::OlderFitsSeparator());
            // The current report fills rows 0 to CurrentCount() - 1, so the separator's row equals
            // that count. One row further starts the older report, and four more skip its heading.
            ASSERT_EQ(older, List().CurrentCount());
            EXPECT_EQ(all.mid(older + 1 + 4, added.size()), added);
        } else {
            EXPECT_EQ(all, List().CurrentLines());
        }
    }
    // The setting is the user's, kept for the next start.
    EXPECT_EQ(Stored(QStringLiteral("Output/KeepOlderFits")).toBool(), false);
    // The first application has to be gone before the next one starts. `frame` still points into
    // the old one, so the check below goes through `app`.
    app.reset();
    app = Start();
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(app->MainFrame()->OutputPane()->ReportList()->KeepsOlderFits());
}

TEST_F(CurrentReportTest, SaveReportCopyAndPrintTakeTheCurrentFitAndSaveAllFitsEveryLine)
{
    // A long report first, then the current short one.
    Doc().m_verbosity = 3;
    ASSERT_TRUE(Doc().RunAdjustment());
    Doc().m_verbosity = 1;
    ASSERT_TRUE(Doc().RunAdjustment());
    QApplication::processEvents();
    // Without older lines in the list, the current report and all fits would be the same text and
    // the checks below would prove nothing.
    ASSERT_GT(List().Count(), List().CurrentCount());

    const QString text = dir.filePath(QStringLiteral("current.txt"));
    prompts.otherFiles = {text};
    frame->Action(CommandId::FileSaveReport)->trigger();
    // A saved file ends with a line break, while the clipboard text below does not. The bytes are
    // compared as UTF-8, since the heading holds Greek letters.
    EXPECT_EQ(ReadFile(text), (List().CurrentLines().join('\n') + '\n').toUtf8());
    EXPECT_FALSE(ReadFile(text).contains(COutputList::OlderFitsSeparator().toUtf8()));

    List().OnCopyOutput();
    EXPECT_EQ(QApplication::clipboard()->text(), List().CurrentLines().join('\n'));

    const QString all = dir.filePath(QStringLiteral("all.txt"));
    prompts.otherFiles = {all};
    // Stands for the user's choice of saving all fits; the kind of the latest file dialog then
    // shows that it was not the plain Save report.
    emit List().saveAllRequested();
    EXPECT_EQ(prompts.fileDialogs.back().first, FileDialogKind::SaveAllFits);
    EXPECT_EQ(ReadFile(all), (List().Lines().join('\n') + '\n').toUtf8());

    // The verbosity-3 report alone would take pages; the current one fits
    // on the first with the plot.
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    prompts.printTo = printed;
    frame->Action(CommandId::FilePrint)->trigger();
    const QByteArray pdf = ReadFile(printed);
    // Reads the number of pages from the PDF's page tree: the first "/Count " after "/Type
    // /Pages", whose 7 characters are skipped. If the next four bytes are "1", a line break and
    // "/R", the part before the break gives 1.
    const qsizetype count = pdf.indexOf("/Count ", pdf.indexOf("/Type /Pages"));
    EXPECT_EQ(pdf.mid(count + 7, 4).trimmed().split('\n').front().toInt(), 1);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
}

TEST_F(CurrentReportTest, SaveReportWritesHtmlOrPdfByTheEndingAndAFailedWriteLeavesNothing)
{
    const QString html = dir.filePath(QStringLiteral("ring.html"));
    // The capitals check that the ending is matched whatever its case.
    const QString pdf = dir.filePath(QStringLiteral("ring.PDF"));
    prompts.otherFiles = {html, pdf};
    // Two saves use up the two queued names in order, first the HTML file, then the PDF.
    frame->Action(CommandId::FileSaveReport)->trigger();
    frame->Action(CommandId::FileSaveReport)->trigger();
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();

    const QByteArray page = ReadFile(html);
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("ring &lt;&amp;&gt;&quot;.txt"));
    EXPECT_FALSE(page.contains("ring <&>\""));
    EXPECT_TRUE(page.contains("Adj. circle radius"));
    EXPECT_TRUE(ReadFile(pdf).startsWith("%PDF-"));

    // A folder that is not there: said once, nothing written.
    for (const char* name : {"missing/ring.html", "missing/ring.pdf"}) {
        const QString target = dir.filePath(QLatin1String(name));
        prompts.otherFiles = {target};
        // Errors pile up over the test, so each round counts from here to see that exactly one was
        // added.
        const qsizetype errors = prompts.errors.size();
        frame->Action(CommandId::FileSaveReport)->trigger();
        ASSERT_EQ(prompts.errors.size(), errors + 1);
        EXPECT_TRUE(prompts.errors.back().startsWith(QStringLiteral("Cannot save the report to \"%1\"").arg(target)));
        EXPECT_FALSE(QFile::exists(target));
    }
    // A file that is there stays as it was when the new report cannot be
    // written (root may write anywhere: a folder in its way).
    const QString blocked = dir.filePath(QStringLiteral("blocked.html"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("blocked.html")));
    prompts.otherFiles = {blocked};
    frame->Action(CommandId::FileSaveReport)->trigger();
    // The folder must neither be replaced nor removed by the failed save.
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_TRUE(prompts.errors.back().startsWith(QStringLiteral("Cannot save the report to \"%1\"").arg(blocked)));
}

} // namespace
