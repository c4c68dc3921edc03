// The runner of the document's long work: off the user-interface thread,
// with a progress dialog and Cancel once it takes a while.
#include "shell/BackgroundWork.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "document/WorkProgress.h"

namespace {

// Work that lasts until it is cancelled, or `limit` has passed.
void UntilCancelled(WorkProgress& progress, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!progress.Cancelled() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(BackgroundWork, ShortWorkRunsOffTheWindowsThreadWhileItKeepsRunning)
{
    QWidget window;
    BackgroundWork runner(&window, 5000);
    WorkProgress progress;
    Qt::HANDLE workThread = nullptr;
    int ticks = 0;
    bool dialogSeen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        dialogSeen = dialogSeen || runner.Dialog() != nullptr;
    });
    timer.start(2);
    runner.Run(QStringLiteral("Short"), progress, [&] {
        workThread = QThread::currentThreadId();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    });
    EXPECT_NE(workThread, QThread::currentThreadId());
    // The user-interface thread went on with its events meanwhile.
    EXPECT_GT(ticks, 3);
    EXPECT_FALSE(dialogSeen);
    EXPECT_FALSE(progress.Cancelled());
}

struct CancelCase {
    const char* name;
    std::function<void(WorkProgressDialog&)> cancel;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class BackgroundWorkCancel : public ::testing::TestWithParam<CancelCase> {};

// Long work gets the dialog with its text and progress; each way of saying
// Cancel reaches the work, and the dialog stays until the work has ended.
TEST_P(BackgroundWorkCancel, ShowsTheDialogAndPassesCancelOn)
{
    QWidget window;
    BackgroundWork runner(&window, 20);
    WorkProgress progress;
    QString shownText;
    int shownValue = -1;
    // Set by the work's thread, read by the dialog's timer on this one.
    std::atomic<bool> workEnded{false};
    bool dialogOutlivedCancel = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        WorkProgressDialog* dialog = runner.Dialog();
        if (dialog == nullptr || !dialog->isVisible() || progress.Cancelled())
            return;
        dialog->Refresh();
        shownText = dialog->Label()->text();
        shownValue = dialog->Bar()->value();
        EXPECT_TRUE(dialog->isModal());
        GetParam().cancel(*dialog);
        EXPECT_TRUE(progress.Cancelled());
        dialogOutlivedCancel = runner.Dialog() != nullptr && !workEnded;
    });
    poll.start(5);

    QElapsedTimer clock;
    clock.start();
    runner.Run(QStringLiteral("Long"), progress, [&] {
        progress.BeginStep("Working through the points...", 200);
        progress.SetDone(80);
        UntilCancelled(progress, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        workEnded = true;
    });
    EXPECT_LT(clock.elapsed(), 4000) << "the work never heard the Cancel";
    EXPECT_EQ(shownText, QStringLiteral("Working through the points..."));
    EXPECT_EQ(shownValue, 400);
    EXPECT_TRUE(dialogOutlivedCancel);
    EXPECT_EQ(runner.Dialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BackgroundWorkCancel,
    ::testing::Values(
        CancelCase{"CancelButton",
                   [](WorkProgressDialog& d) { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); }},
        CancelCase{"Escape", [](WorkProgressDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        CancelCase{"CloseBox", [](WorkProgressDialog& d) { d.close(); }}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

// After Cancel the dialog says it is cancelling until the work has stopped,
// whatever the work reports meanwhile.
TEST(BackgroundWork, CancellingStaysOnTheDialogWhileTheWorkGoesOn)
{
    WorkProgress progress;
    progress.BeginStep("Reading points.txt...", 100);
    progress.SetDone(10);
    WorkProgressDialog dialog(QStringLiteral("Open"), progress);
    dialog.show();
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(progress.Cancelled());
    EXPECT_EQ(dialog.Label()->text(), QStringLiteral("Cancelling..."));
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());

    // The work goes on a little before it hears of it.
    progress.SetText("Fitting the circle to 10 points, iteration 2...");
    progress.BeginStep("Fitting the circle to 10 points...", 0);
    dialog.Refresh();
    EXPECT_EQ(dialog.Label()->text(), QStringLiteral("Cancelling..."));
    // The runner's own refresh timer gets its turn too.
    QTest::qWait(150);
    EXPECT_EQ(dialog.Label()->text(), QStringLiteral("Cancelling..."));
}

// The window's Save shortcut still reaches it while the modal dialog is up
// (the window then remembers the request); its other shortcuts do not.
TEST(BackgroundWork, MarkedShortcutsReachTheWindowDuringTheWork)
{
    QWidget window;
    auto* save = new QAction(&window);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setProperty(BackgroundWork::kDuringWork, true);
    window.addAction(save);
    auto* other = new QAction(&window);
    other->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    window.addAction(other);
    int saves = 0;
    int others = 0;
    QObject::connect(save, &QAction::triggered, [&] { ++saves; });
    QObject::connect(other, &QAction::triggered, [&] { ++others; });
    window.show();

    BackgroundWork runner(&window, 20);
    WorkProgress progress;
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        WorkProgressDialog* dialog = runner.Dialog();
        if (dialog == nullptr || !dialog->isVisible() || pressed)
            return;
        pressed = true;
        // The dialog is the active window, as for the user.
        QApplication::setActiveWindow(dialog);
        QTest::keyClick(dialog, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(dialog, Qt::Key_N, Qt::ControlModifier);
        progress.Cancel();
    });
    poll.start(5);
    runner.Run(QStringLiteral("Long"), progress, [&] { UntilCancelled(progress, std::chrono::seconds(3)); });
    EXPECT_TRUE(pressed);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(others, 0);
}

TEST(BackgroundWork, WorkOfUnknownLengthShowsAMovingBar)
{
    WorkProgress progress;
    progress.BeginStep("Fitting...", 0);
    WorkProgressDialog dialog(QStringLiteral("Fit"), progress);
    EXPECT_EQ(dialog.Bar()->maximum(), 0);
    EXPECT_EQ(dialog.Label()->text(), QStringLiteral("Fitting..."));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Fit"));
}

TEST(BackgroundWork, AnExceptionOfTheWorkComesOutOfRun)
{
    QWidget window;
    BackgroundWork runner(&window, 5000);
    WorkProgress progress;
    EXPECT_THROW(runner.Run(QStringLiteral("Failing"), progress,
                            [] { throw std::runtime_error("no memory"); }),
                 std::runtime_error);
}

} // namespace
