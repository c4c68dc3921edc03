// The window's Save and close never lose the user's work: a close or a
// Save asked for during long work waits for it, a cancelled save says so,
// two windows on one file do not silently overwrite each other, and the
// undo history says when it dropped steps.
#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

namespace {

using Answer = ShellPrompts::SaveAnswer;

// Lets the event loop run until `done`, for a few seconds at most.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

class SaveCloseTest : public ShellTest {
protected:
    void SetUp() override
    {
        file = WriteCircle(QStringLiteral("circle.txt"));
        app = Start(file);
        ASSERT_NE(app, nullptr);
        app->ShowMainWindow();
        frame = app->MainFrame();
    }

    CHalvemorrinDoc& Doc() { return *app->Document(); }
    QString Status() const { return frame->MessageArea()->text(); }

    // A fit with another figure: long work that changes no point.
    void FitAgain()
    {
        Doc().m_shape = Doc().m_shape == Circle ? Line : Circle;
        ASSERT_TRUE(Doc().RunAdjustment());
    }

    QString file;
    std::unique_ptr<CHalvemorrinApp> app;
    CMainFrame* frame = nullptr;
};

struct WaitingCase {
    const char* name;
    bool modified;
    bool close;
    bool save;
    // The save prompt's answers once the work is over.
    std::deque<Answer> saveAnswers;
    const char* status;
};

void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.name; }

const WaitingCase kWaitingCases[] = {
    {"Close", false, true, false, {}, "Will close when \"Fit\" has finished."},
    {"CloseModifiedThenSave", true, true, false, {Answer::Yes}, "Will close when \"Fit\" has finished."},
    {"CloseModifiedThenCancel", true, true, false, {Answer::Cancel}, "Will close when \"Fit\" has finished."},
    {"Save", true, false, true, {}, "Will save when \"Fit\" has finished."},
    // Saved first, so the close has nothing to ask.
    {"SaveAndClose", true, true, true, {}, "Will close when \"Fit\" has finished."},
};

class WaitingRequestTest : public SaveCloseTest, public ::testing::WithParamInterface<WaitingCase> {};

// What the user asked for while the work ran is neither dropped nor done
// in the middle of it, and the status bar says it waits.
TEST_P(WaitingRequestTest, IsCarriedOutOnceTheWorkHasFinished)
{
    const WaitingCase& c = GetParam();
    if (c.modified) {
        ASSERT_TRUE(Doc().AddObservation(3, 4));
    }
    const QByteArray before = ReadFile(file);
    bool closedDuring = false;
    bool savedDuring = false;
    QString statusDuring;
    prompts.duringWork = [&] {
        if (c.save)
            frame->Action(CommandId::FileSave)->trigger();
        if (c.close)
            closedDuring = Quit(*app);
        savedDuring = ReadFile(file) != before;
        statusDuring = Status();
    };
    FitAgain();
    prompts.duringWork = nullptr;
    EXPECT_FALSE(closedDuring);
    EXPECT_FALSE(savedDuring);
    EXPECT_EQ(statusDuring, QString::fromUtf8(c.status));
    EXPECT_EQ(app->ClosePending(), c.close);
    EXPECT_EQ(app->SavePending(), c.save);
    prompts.saveAnswers = c.saveAnswers;

    const bool closes = c.close && !(c.saveAnswers.size() == 1 && c.saveAnswers.front() == Answer::Cancel);
    ASSERT_TRUE(WaitFor([&] { return !app->ClosePending() && !app->SavePending(); }));
    EXPECT_EQ(frame->isVisible(), !closes);
    EXPECT_TRUE(prompts.saveAnswers.empty());
    const bool saved = c.save || (!c.saveAnswers.empty() && c.saveAnswers.front() == Answer::Yes);
    if (saved)
        EXPECT_EQ(ReadFile(file), "5\n10,0\n0,10\n-10,0\n0,-10.5\n3,4\n");
    else
        EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(Doc().IsModified(), c.modified && !saved);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Requests, WaitingRequestTest, ::testing::ValuesIn(kWaitingCases),
                         [](const ::testing::TestParamInfo<WaitingCase>& info) { return info.param.name; });

// The work ended with a message: a close that waited for the work waits
// for the user to have read it, too.
TEST_F(SaveCloseTest, AWaitingCloseLetsTheUserReadTheWorksMessageFirst)
{
    const QString bad = WriteFile(QStringLiteral("bad.txt"), "2\n1,2\nx,y\n");
    bool visibleWhileShown = false;
    prompts.duringWork = [&] { Quit(*app); };
    prompts.duringError = [&] {
        // A modal box that the user leaves after a while; the pending close
        // looks several times meanwhile.
        // Looked at as the user leaves the box: once it is gone the close
        // may follow at once, even within the same turn of the event loop.
        QDialog box(frame);
        box.setModal(true);
        QTimer::singleShot(400, &box, [&] {
            visibleWhileShown = frame->isVisible();
            box.accept();
        });
        box.exec();
    };
    EXPECT_FALSE(app->OpenDocumentFile(bad));
    prompts.duringWork = nullptr;
    prompts.duringError = nullptr;
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(visibleWhileShown);
    EXPECT_TRUE(WaitFor([&] { return !frame->isVisible(); }));
}

// A cancelled save keeps the window's modified mark and the old file, and
// the status bar says nothing was saved; the save prompt of a close then
// keeps the window open.
TEST_F(SaveCloseTest, ACancelledSaveIsNoSuccess)
{
    ASSERT_TRUE(Doc().AddObservation(3, 4));
    const QByteArray before = ReadFile(file);
    prompts.cancelWork = 1;
    frame->Action(CommandId::FileSave)->trigger();
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_TRUE(frame->isWindowModified());
    EXPECT_EQ(Status(), QStringLiteral("Saving circle.txt was cancelled."));
    EXPECT_TRUE(prompts.errors.isEmpty());

    prompts.cancelWork = 1;
    prompts.saveAnswers = {Answer::Yes};
    EXPECT_FALSE(Quit(*app));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(ReadFile(file), before);

    frame->Action(CommandId::FileSave)->trigger();
    EXPECT_FALSE(frame->isWindowModified());
    EXPECT_EQ(Status(), QStringLiteral("Saved circle.txt."));
    EXPECT_EQ(prompts.workTitles.count(QStringLiteral("Save")), 3);
}

// Two windows on one file: the later Save asks, and Cancel keeps what the
// other saved.
TEST_F(SaveCloseTest, TheSecondWindowsSaveAsksFirst)
{
    FakePrompts otherPrompts;
    auto other = std::make_unique<CHalvemorrinApp>(
        std::make_unique<AppSettings>(dir.filePath(QStringLiteral("other.ini"))), otherPrompts.Make());
    WindowArguments commandLine;
    commandLine.fileName = file;
    ASSERT_TRUE(other->InitInstance(commandLine));

    ASSERT_TRUE(other->Document()->AddObservation(7, 7));
    other->MainFrame()->Action(CommandId::FileSave)->trigger();
    const QByteArray theirs = ReadFile(file);
    ASSERT_EQ(theirs, "5\n10,0\n0,10\n-10,0\n0,-10.5\n7,7\n");

    ASSERT_TRUE(Doc().AddObservation(3, 4));
    prompts.overwriteAnswers = {false};
    frame->Action(CommandId::FileSave)->trigger();
    ASSERT_EQ(prompts.overwriteQuestions.size(), 1);
    EXPECT_TRUE(prompts.overwriteQuestions[0].contains(file));
    EXPECT_EQ(ReadFile(file), theirs);
    EXPECT_TRUE(frame->isWindowModified());

    prompts.overwriteAnswers = {true};
    frame->Action(CommandId::FileSave)->trigger();
    EXPECT_EQ(ReadFile(file), "5\n10,0\n0,10\n-10,0\n0,-10.5\n3,4\n");
    EXPECT_FALSE(frame->isWindowModified());
    EXPECT_TRUE(otherPrompts.overwriteQuestions.isEmpty());
}

TEST_F(SaveCloseTest, DroppedUndoStepsAreNamedInTheStatusBar)
{
    // Each set keeps 0.8 MB in the step that replaced it: the third step
    // takes the first two off the stack.
    Doc().SetUndoMemoryLimit(std::size_t(1) << 20);
    // Points a line fits, so that no failed fit speaks in the status bar.
    const auto points = [](double gradient) {
        std::vector<double> xy;
        xy.reserve(100000);
        for (int i = 0; i < 50000; ++i)
            xy.insert(xy.end(), {double(i), gradient * i + (i % 2)});
        return xy;
    };
    for (double value : {1.0, 2.0}) {
        ASSERT_TRUE(Doc().ReplacePoints(points(value), Line, QStringLiteral("Import")));
        EXPECT_EQ(Status(), QStringLiteral("Ready"));
    }
    ASSERT_TRUE(Doc().ReplacePoints(points(3.0), Line, QStringLiteral("Import")));
    EXPECT_EQ(Status(), QStringLiteral("The oldest 2 undo steps were dropped to keep the undo history within 1 MB."));
    EXPECT_EQ(Doc().UndoStack()->count(), 1);
}

} // namespace
