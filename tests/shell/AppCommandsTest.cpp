// The document commands: New, Open, Save, Save As, the recent files, Exit,
// a dropped file, the Tools commands and About, with the save prompt
// before anything discards a modified document.
#include "ShellTestSupport.h"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "shell/CAboutDlg.h"
#include "shell/RecentFileList.h"
#include "shell/ShellActions.h"

namespace {

using Answer = ShellPrompts::SaveAnswer;

// Starts a fresh application for each test. A test queues the user's answers in prompts, triggers
// a command as the menu would, then compares the document, the files in the test folder and what
// prompts recorded. The order matters: answers have to be queued before the command that asks for
// them.
class CommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        // Start() gives null when the start fails. A fatal failure in SetUp makes GoogleTest skip
        // the test body, so the tests can use app and frame unchecked.
        app = Start();
        ASSERT_NE(app, nullptr);
        frame = app->MainFrame();
    }

    // Asks app each time, so after a restart it gives the new application's document. Don't hold
    // the reference across a restart.
    CHalvemorrinDoc& Doc() { return *app->Document(); }

    // A document with a point clicked in: modified.
    void Modify()
    {
        // Adds one point, which is two numbers in m_points. The ASSERT below returns from this
        // helper only; the calling test would run on after a failure.
        Doc().AddObservation(1, 2);
        ASSERT_TRUE(Doc().IsModified());
    }

    // The menu has a fixed set of kRecentFileCount actions, and slots without a file are hidden,
    // so the visible ones are the list as shown. An action's visibility is its own property and
    // can be read while the window is hidden.
    QStringList RecentMenu() const
    {
        QStringList texts;
        for (int i = 0; i < kRecentFileCount; ++i)
            if (frame->Actions()->RecentFile(i)->isVisible())
                texts << frame->Actions()->RecentFile(i)->text();
        return texts;
    }

    // Owns the application. In app = Start() the new application is built before the old one is
    // destroyed.
    std::unique_ptr<CHalvemorrinApp> app;
    // Borrowed from app. It dangles once app is replaced, so a test that restarts has to fetch it
    // again.
    CMainFrame* frame = nullptr;
};

// One way through the save prompt and the outcome it must have. The same rows drive both New and
// Exit, so the two commands are held to the same rules.
struct PromptCase {
    Answer answer;
    bool saveAsGivesName;  // the Save As dialog answers with a file, or Cancel
    bool goesAhead;        // the document is discarded
    // Whether the target file exists afterwards. It takes both a Yes and a name from the Save As
    // dialog.
    bool written;
};

const PromptCase kPromptCases[] = {
    {Answer::Yes, true, true, true},
    {Answer::Yes, false, false, false},  // a save that did not happen is a Cancel
    {Answer::No, false, true, false},
    {Answer::Cancel, false, false, false},
};

TEST_F(CommandsTest, TheSavePromptBeforeNew)
{
    for (const auto& c : kPromptCases) {
        // The two Yes rows share an answer value, so the added 0 or 1 tells them apart in a
        // failure message.
        SCOPED_TRACE(int(c.answer) * 10 + c.saveAsGivesName);
        // Resets the document directly, past the prompt, because a row that did not go ahead
        // leaves its modified document behind for the next one.
        Doc().OnNewDocument();
        Modify();
        // The name holds both the answer and the flag, so a file written by the first Yes row
        // can't be mistaken for one written by the second.
        const QString target = dir.filePath(QStringLiteral("new-%1%2.txt").arg(int(c.answer)).arg(c.saveAsGivesName));
        prompts.saveQuestions.clear();
        prompts.saveAnswers = {c.answer};
        // An untitled document has no path, so Yes leads on to the Save As dialog. An empty string
        // there stands for Cancel.
        if (c.answer == Answer::Yes)
            prompts.saveFiles = {c.saveAsGivesName ? target : QString()};

        frame->Action(CommandId::FileNew)->trigger();

        // Comparing the whole list checks that the question came exactly once, as well as the name
        // it showed.
        EXPECT_EQ(prompts.saveQuestions, QStringList{"Untitled"});
        EXPECT_EQ(Doc().m_points.empty(), c.goesAhead);
        EXPECT_EQ(Doc().IsModified(), !c.goesAhead);
        EXPECT_EQ(QFile::exists(target), c.written);
        // The file starts with the number of points, here the one from Modify().
        if (c.written) {
            EXPECT_EQ(ReadFile(target).left(2), QByteArray("1\n"));
        }
        // For the Yes rows this shows that the queued name was used up, so the Save As dialog
        // really ran.
        EXPECT_TRUE(prompts.saveFiles.empty());
    }
}

TEST_F(CommandsTest, TheSavePromptBeforeExit)
{
    for (const auto& c : kPromptCases) {
        SCOPED_TRACE(int(c.answer) * 10 + c.saveAsGivesName);
        const QString target = dir.filePath(QStringLiteral("exit-%1%2.txt").arg(int(c.answer)).arg(c.saveAsGivesName));
        // Each row quits an application of its own, while the fixture's app stays alive beside it.
        auto running = Start();
        ASSERT_NE(running, nullptr);
        // Start() leaves the window hidden. Without show() the visibility check after Quit could
        // not tell a refused exit from a completed one.
        running->MainFrame()->show();
        running->Document()->AddObservation(5, 6);
        prompts.saveAnswers = {c.answer};
        if (c.answer == Answer::Yes)
            prompts.saveFiles = {c.saveAsGivesName ? target : QString()};

        EXPECT_EQ(Quit(*running), c.goesAhead);
        EXPECT_EQ(running->MainFrame()->isVisible(), !c.goesAhead);
        // One point is two numbers. They are still there even when the exit goes ahead, since
        // leaving closes the window without emptying the document.
        EXPECT_EQ(running->Document()->m_points.size(), 2u);
        EXPECT_EQ(QFile::exists(target), c.written);
    }
}

TEST_F(CommandsTest, ASavedDocumentIsSavedInPlaceAndAnUnmodifiedOneIsNotAskedAbout)
{
    const QString path = WriteCircle(QStringLiteral("ring.txt"));
    ASSERT_TRUE(app->OpenDocumentFile(path));
    frame->Action(CommandId::FileNew)->trigger();  // not modified: no prompt
    EXPECT_TRUE(prompts.saveQuestions.isEmpty());

    // New has emptied the document, so the file is opened again to get back a document with a
    // path.
    ASSERT_TRUE(app->OpenDocumentFile(path));
    Modify();
    EXPECT_TRUE(frame->isWindowModified());
    prompts.saveAnswers = {Answer::Yes};
    frame->Action(CommandId::FileNew)->trigger();
    EXPECT_EQ(prompts.saveQuestions, QStringList{"ring.txt"});
    // The four points of the circle plus the one from Modify() make a count of 5. No name was
    // queued for Save As, so the file was written under the path it already had.
    EXPECT_TRUE(ReadFile(path).startsWith("5\n"));
    EXPECT_TRUE(Doc().m_points.empty());
}

TEST_F(CommandsTest, OpenAndSaveAsGoThroughTheirDialogs)
{
    const QString path = WriteCircle(QStringLiteral("first.txt"));
    // Answers are taken in order: the first Open is cancelled by the empty name, the second gets
    // the file.
    prompts.openFiles = {QString(), path};
    frame->Action(CommandId::FileOpen)->trigger();  // cancelled
    EXPECT_TRUE(Doc().GetPathName().isEmpty());
    frame->Action(CommandId::FileOpen)->trigger();
    EXPECT_EQ(Doc().GetPathName(), path);
    // Four points, stored as x and y in turn, are eight numbers.
    EXPECT_EQ(Doc().m_points.size(), 8u);

    Modify();
    // windowTitle() returns the text with its [*] placeholder. Qt draws the asterisk there from
    // the modified flag, so title and flag are checked separately.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("first.txt[*] - Halvemorrin"));
    EXPECT_TRUE(frame->isWindowModified());
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    prompts.saveFiles = {copy};
    frame->Action(CommandId::FileSaveAs)->trigger();
    EXPECT_EQ(Doc().GetPathName(), copy);
    EXPECT_FALSE(frame->isWindowModified());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("copy.txt[*] - Halvemorrin"));
    EXPECT_TRUE(ReadFile(copy).startsWith("5\n"));
    // Save As leaves the first file with its four points; the fifth went into the copy alone.
    EXPECT_TRUE(ReadFile(path).startsWith("4\n"));
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{copy, path}));

    // Save with no path yet asks for one.
    Doc().OnNewDocument();
    Modify();
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    prompts.saveFiles = {fresh};
    frame->Action(CommandId::FileSave)->trigger();
    EXPECT_EQ(Doc().GetPathName(), fresh);
}

TEST_F(CommandsTest, TheDialogsProposeUntitledOrTheDocumentAndStartInTheLastFolderUsed)
{
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString sub = dir.filePath(QStringLiteral("sub"));
    Modify();

    // An untitled document proposes a name, not a folder, so that Enter
    // saves. With no file opened yet it starts in the current folder.
    prompts.saveFiles = {QString()};
    frame->Action(CommandId::FileSaveAs)->trigger();
    // Each entry pairs the kind of dialog with the path it proposed, in the order shown.
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].first, FileDialogKind::SavePoints);
    EXPECT_EQ(prompts.fileDialogs[0].second, QDir(QDir::currentPath()).filePath(QStringLiteral("Untitled")));

    // The folder of the last file chosen, even one that was not opened.
    const QString bad = WriteFile(QStringLiteral("sub/bad.txt"), "no count\n");
    // The cancelled Save As left the clicked-in point unsaved, so the document still counts as
    // modified and No has to be ready for the save prompt.
    prompts.saveAnswers = {Answer::No};
    prompts.openFiles = {bad};
    frame->Action(CommandId::FileOpen)->trigger();
    ASSERT_EQ(prompts.errors.size(), 1);
    prompts.saveFiles = {QString()};
    frame->Action(CommandId::FileSaveAs)->trigger();
    EXPECT_EQ(prompts.fileDialogs.back().second, QDir(sub).filePath(QStringLiteral("Untitled")));
    prompts.openFiles = {QString()};
    frame->Action(CommandId::FileOpen)->trigger();
    EXPECT_EQ(prompts.fileDialogs.back().second, sub);

    // A titled document proposes itself, and its folder to open from.
    const QString path = WriteCircle(QStringLiteral("titled.txt"));
    prompts.saveAnswers = {Answer::No};
    // Opens by path, without a dialog. This changes the document's own folder but not the
    // remembered one, which the check after the restart relies on.
    ASSERT_TRUE(app->OpenDocumentFile(path));
    prompts.saveFiles = {QString()};
    frame->Action(CommandId::FileSaveAs)->trigger();
    EXPECT_EQ(prompts.fileDialogs.back().second, path);
    prompts.openFiles = {QString()};
    frame->Action(CommandId::FileOpen)->trigger();
    // The remembered folder is still sub here, so this shows that the folder of a titled document
    // goes first.
    EXPECT_EQ(prompts.fileDialogs.back().second, dir.path());

    // The last folder is remembered across a restart.
    ASSERT_TRUE(Quit(*app));
    app = Start();
    ASSERT_NE(app, nullptr);
    frame = app->MainFrame();
    prompts.openFiles = {QString()};
    frame->Action(CommandId::FileOpen)->trigger();
    // The new document is untitled, so the remembered folder counts again. It is sub and not the
    // folder of titled.txt: neither opening by path nor a cancelled dialog replaced it.
    EXPECT_EQ(prompts.fileDialogs.back().second, sub);
}

TEST_F(CommandsTest, TheRecentFileListKeepsFourNewestFirstAndSurvivesARestart)
{
    QStringList paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
        paths << WriteCircle(QLatin1String(name));
        ASSERT_TRUE(app->OpenDocumentFile(paths.back()));
    }
    // Five files go into four places, so a.txt, the oldest, drops out.
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{paths[4], paths[3], paths[2], paths[1]}));
    const QStringList menu = RecentMenu();
    ASSERT_EQ(menu.size(), 4);
    EXPECT_TRUE(menu[0].startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(menu[0].endsWith(QStringLiteral("e.txt")));
    EXPECT_TRUE(menu[3].startsWith(QStringLiteral("&4 ")));
    EXPECT_FALSE(frame->RecentFilePlaceholder()->isVisible());

    // Opening a listed file again moves it to the top.
    frame->Actions()->RecentFile(2)->trigger();
    // Before the trigger the list was e, d, c, b. Index 2 is therefore c.txt, which moves to the
    // front while the others keep their order: c, e, d, b.
    EXPECT_EQ(Doc().GetPathName(), paths[2]);
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{paths[2], paths[4], paths[3], paths[1]}));

    ASSERT_TRUE(Quit(*app));
    app = Start();
    ASSERT_NE(app, nullptr);
    frame = app->MainFrame();
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{paths[2], paths[4], paths[3], paths[1]}));
    EXPECT_EQ(RecentMenu().size(), 4);
}

TEST_F(CommandsTest, ARecentFileThatNoLongerOpensLeavesTheListButACancelledPromptKeepsIt)
{
    const QString gone = WriteCircle(QStringLiteral("gone.txt"));
    const QString kept = WriteCircle(QStringLiteral("kept.txt"));
    // The order of opening puts gone.txt second, at index 1. It is deleted only after that, since
    // it must open once to get into the list.
    ASSERT_TRUE(app->OpenDocumentFile(gone));
    ASSERT_TRUE(app->OpenDocumentFile(kept));
    QFile::remove(gone);

    Modify();
    prompts.saveAnswers = {Answer::Cancel};
    frame->Actions()->RecentFile(1)->trigger();
    // Cancel stops the command before the missing file is tried, so there is no error and no
    // reason to drop the entry.
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{kept, gone}));
    EXPECT_TRUE(prompts.errors.isEmpty());

    prompts.saveAnswers = {Answer::No};
    frame->Actions()->RecentFile(1)->trigger();
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(app->RecentFiles().Files(), QStringList{kept});
    EXPECT_EQ(Doc().GetPathName(), kept);  // the document stays as it was
    // Eight numbers from kept.txt and two from Modify(). Answering No allows the document to be
    // discarded, but that happens only once the new file has been read.
    EXPECT_EQ(Doc().m_points.size(), 10u);

    // The stored keys count from 1. After the removal File1 holds the remaining file and File2 is
    // gone, so a restart can't bring the dropped entry back.
    const QStringList stored{Stored(QStringLiteral("Recent File List/File1")).toString()};
    EXPECT_EQ(stored, QStringList{kept});
    EXPECT_FALSE(Stored(QStringLiteral("Recent File List/File2")).isValid());
}

// A file whose reading the user cancels was neither opened nor refused:
// the document, the title and the recent files stay as they were.
TEST_F(CommandsTest, ACancelledOpenChangesNothingAndKeepsTheRecentFile)
{
    const QString first = WriteCircle(QStringLiteral("first.txt"));
    const QString second = WriteCircle(QStringLiteral("second.txt"));
    // Opened first, so it ends up at index 1, the entry triggered below.
    ASSERT_TRUE(app->OpenDocumentFile(second));
    ASSERT_TRUE(app->OpenDocumentFile(first));
    const QString title = frame->windowTitle();

    // Makes the reading end as if the user had cancelled it. The title recorded for that work,
    // checked below, shows that reading had begun.
    prompts.cancelWork = 1;
    frame->Actions()->RecentFile(1)->trigger();
    EXPECT_EQ(prompts.workTitles.last(), QStringLiteral("Open"));
    EXPECT_EQ(Doc().GetPathName(), first);
    EXPECT_EQ(frame->windowTitle(), title);
    EXPECT_EQ(app->RecentFiles().Files(), (QStringList{first, second}));
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(CommandsTest, ADroppedPointsFileOpensLikeFileOpen)
{
    const QString path = WriteCircle(QStringLiteral("dropped.txt"));
    Modify();
    prompts.saveAnswers = {Answer::No};

    QMimeData data;
    // A web address comes before the local file. The drag must still be accepted, and the drop
    // must pass over the address and open the file.
    data.setUrls({QUrl(QStringLiteral("https://example.org/not-local.txt")), QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    // Lets anything the drop left in the event queue run before the checks.
    QApplication::processEvents();

    EXPECT_EQ(prompts.saveQuestions, QStringList{"Untitled"});
    EXPECT_EQ(Doc().GetPathName(), path);
    EXPECT_EQ(app->RecentFiles().Files(), QStringList{path});

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Starts from not accepted, so the check below fails only if the window itself accepts plain
    // text.
    refused.setAccepted(false);
    QApplication::sendEvent(frame, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(CommandsTest, GeneratingAsksBeforeItReplacesAModifiedDocument)
{
    TestPointsSettings circle = TestPointsSettings::Defaults(Circle);
    circle.count = 12;
    // Stands for the dialog closed with OK and these settings. It stays set for the second run,
    // and reset() further down stands for Cancel.
    prompts.testPoints = circle;

    Modify();
    prompts.saveAnswers = {Answer::Cancel};
    frame->Action(CommandId::GenerateTestCircle)->trigger();
    // The dialog was shown although the save prompt was then cancelled: settings are asked for
    // first, and the document is given up last.
    EXPECT_EQ(prompts.testPointsShown, 1);
    EXPECT_EQ(Doc().m_points, (std::vector<double>{1, 2}));

    prompts.saveAnswers = {Answer::No};
    frame->Action(CommandId::GenerateTestCircle)->trigger();
    // Twelve points of two numbers each. The filled solution below shows that generating also
    // computes the fit.
    EXPECT_EQ(Doc().m_points.size(), 24u);
    EXPECT_EQ(Doc().m_shape, Circle);
    EXPECT_EQ(Doc().m_solution.size(), 3u);

    // Cancelling the dialog asks nothing.
    prompts.testPoints.reset();
    prompts.saveQuestions.clear();
    frame->Action(CommandId::GenerateTestEllipse)->trigger();
    EXPECT_TRUE(prompts.saveQuestions.isEmpty());
    EXPECT_EQ(Doc().m_points.size(), 24u);
}

TEST_F(CommandsTest, OptionsAndAboutRunTheirDialogs)
{
    ASSERT_TRUE(app->OpenDocumentFile(WriteCircle(QStringLiteral("o.txt"))));
    // Verbosity first, then decimals. The values differ, so swapping them would be noticed.
    prompts.options = std::pair{3, 2};
    frame->Action(CommandId::ToolsOptions)->trigger();
    EXPECT_EQ(Doc().m_verbosity, 3);
    EXPECT_EQ(Doc().m_decimals, 2);

    frame->Action(CommandId::AppAbout)->trigger();
    EXPECT_EQ(prompts.aboutShown, 1);
}

TEST(AboutBox, NamesTheProgramItsVersionAndWhatItIsBuiltOn)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Halvemorrin"));
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Halvemorrin, Version 1.0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Credits:")));
    // filter() keeps the labels containing the text, so exactly one label may name Qt.
    EXPECT_TRUE(texts.filter(QStringLiteral("Qt ")).size() == 1) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("Boost uBLAS 1.")).size() == 1);
    const QLabel* icon = about.findChild<QLabel*>(QStringLiteral("iconLabel"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    QPushButton* ok = about.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    about.show();
    ok->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

TEST(RecentFiles, KeepEachFileOnceNewestFirstAndShowLongPathsShortened)
{
    RecentFileList list(4);
    const QString base = QDir::tempPath();
    list.Add(base + QStringLiteral("/a.txt"));
    // Stored as /b.txt: the path is cleaned before it is kept, so two spellings of one file don't
    // become two entries.
    list.Add(base + QStringLiteral("/sub/../b.txt"));
    list.Add(base + QStringLiteral("/a.txt"));
    EXPECT_EQ(list.Files(), (QStringList{base + "/a.txt", base + "/b.txt"}));
    // Empty and repeated names go before the limit of four applies. Cutting the raw list first
    // would leave just /1 and /2; this way /1 to /4 stay and /5 falls off.
    list.SetFiles({"", base + "/1", base + "/2", base + "/1", base + "/3", base + "/4", base + "/5"});
    EXPECT_EQ(list.Files(), (QStringList{base + "/1", base + "/2", base + "/3", base + "/4"}));
    list.Remove(base + QStringLiteral("/2"));
    EXPECT_EQ(list.Files().size(), 3);

    // The path has 101 characters, 10 before the x's and 11 after, so it must be shortened to fit
    // 70. The start and the file name survive, and the & is doubled because a single one would
    // mark a shortcut key in a Qt menu.
    list.SetFiles({QStringLiteral("/data/R&D/") + QString(80, QLatin1Char('x')) + QStringLiteral("/survey.txt")});
    const QString text = list.MenuText(0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("&1 /data/R&&D/"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("/survey.txt")));
    EXPECT_LE(text.size(), 70);
}

} // namespace
