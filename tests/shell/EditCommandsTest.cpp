// Edit > Copy and Paste, and File > Import points...: points in and out as
// text.
#include "ShellTestSupport.h"

#include <QClipboard>
#include <QTest>
#include <QUndoStack>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/OutputWnd.h"
#include "views/CHalvemorrinView.h"
#include "views/PointsGrid.h"
#include "views/SolutionGrid.h"
#include "tests/support/Watchdog.h"

namespace {

using Answer = ShellPrompts::SaveAnswer;

class EditCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        app = Start();
        ASSERT_NE(app, nullptr);
        frame = app->MainFrame();
        frame->show();
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        app->Document()->m_shape = Circle;
        ASSERT_TRUE(app->OpenDocumentFile(WriteCircle(QStringLiteral("ring.txt"))));
        QApplication::clipboard()->clear();
    }

    CHalvemorrinDoc& Doc() { return *app->Document(); }
    CHalvemorrinView& View() { return *frame->View(); }
    void Trigger(CommandId id) { frame->Action(id)->trigger(); }
    static QString Clipboard() { return QApplication::clipboard()->text(); }

    std::unique_ptr<CHalvemorrinApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(EditCommandsTest, CopyTakesWhatHasTheFocus)
{
    PointsGrid& points = *View().PointsGridCtrl();
    points.setFocus();
    Trigger(CommandId::EditCopy);
    EXPECT_EQ(Clipboard(), points.CopyText(QStringLiteral("Point"), false));
    EXPECT_TRUE(Clipboard().startsWith(QStringLiteral("Point\tProv. X\tProv. Y\tAdj. X\tAdj. Y\tResidual\n1\t10\t0\t")));
    EXPECT_EQ(Clipboard().count(QLatin1Char('\n')), 5);

    SolutionGrid& solution = *View().SolutionGridCtrl();
    solution.setFocus();
    QTest::keyClick(&solution, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Clipboard().startsWith(QStringLiteral("Unknown\tSolution\nCentre X\t"))) << Clipboard().toStdString();

    COutputList& report = *frame->OutputPane()->ReportList();
    report.setFocus();
    Trigger(CommandId::EditCopy);
    EXPECT_EQ(Clipboard(), report.Lines().join(QLatin1Char('\n')));
}

TEST_F(EditCommandsTest, PasteAddsTheClipboardsPointsAfterOneConfirmation)
{
    const auto before = Doc().m_points;
    QApplication::clipboard()->setText(QStringLiteral("x\ty\n1\t2\n3.5\t-4\n"));
    prompts.confirmations = {false};
    Trigger(CommandId::EditPaste);
    EXPECT_EQ(Doc().m_points, before);

    prompts.confirmations = {true};
    Trigger(CommandId::EditPaste);
    auto expected = before;
    expected.insert(expected.end(), {1, 2, 3.5, -4});
    EXPECT_EQ(Doc().m_points, expected);
    EXPECT_EQ(Doc().m_solution.size(), 3u);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(frame->Action(CommandId::EditUndo)->text(), QStringLiteral("&Undo Paste 2 Points"));
    Doc().UndoStack()->undo();
    EXPECT_EQ(Doc().m_points, before);
    EXPECT_TRUE(prompts.confirmations.empty());
}

// A pasted list's headings name its points' names, precision and use
// flags, which go in with the points: the document's points without a
// precision take the largest pasted one, and the pasted point with use 0
// is left out of the fit that follows. Undo takes it all back.
TEST_F(EditCommandsTest, PasteTakesTheNamesPrecisionAndUseItsHeadingsName)
{
    const auto before = Doc().m_points;
    QApplication::clipboard()->setText(QStringLiteral("Name\tE\tN\tSX\tSY\tUse\n"
                                                      "K 5\t7.5\t6.5\t0.01\t0.02\tyes\n"
                                                      "K,6\t100\t100\t0.03\t0.01\tno\n"));
    prompts.confirmations = {true};
    Trigger(CommandId::EditPaste);
    ASSERT_EQ(Doc().m_points.size(), before.size() + 4);
    const PointData& data = Doc().m_pointData;
    EXPECT_EQ(data.ids, (std::vector<std::string>{"1", "2", "3", "4", "K 5", "K,6"}));
    EXPECT_EQ(data.precision.sx, (std::vector<double>{0.03, 0.03, 0.03, 0.03, 0.01, 0.03}));
    EXPECT_EQ(data.precision.sy, (std::vector<double>{0.02, 0.02, 0.02, 0.02, 0.02, 0.01}));
    EXPECT_EQ(data.used, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0}));
    ASSERT_NE(Doc().Result(), nullptr);
    ASSERT_TRUE(Doc().Result()->Solved());
    EXPECT_EQ(Doc().Result()->Used(), (std::vector<bool>{true, true, true, true, true, false}));
    Doc().UndoStack()->undo();
    EXPECT_EQ(Doc().m_points, before);
    EXPECT_TRUE(Doc().m_pointData.Empty());
}

TEST_F(EditCommandsTest, PasteSaysWhenTheClipboardHoldsNoPointsOrABadLine)
{
    const auto before = Doc().m_points;
    const struct {
        QString text;
        bool message;  // an information box, else an error box
        const char* says;
    } table[] = {
        {QString(), true, "The clipboard holds no points."},
        {QStringLiteral("Dear colleague,\nplease find the points below.\n"), true, "The clipboard holds no points."},
        {QStringLiteral("1,2\n3,4\n5,six\n"), false, "Line 3: y is not a number: \"5,six\""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text.toStdString());
        prompts.errors.clear();
        prompts.messages.clear();
        QApplication::clipboard()->setText(row.text);
        Trigger(CommandId::EditPaste);
        const QStringList& shown = row.message ? prompts.messages : prompts.errors;
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(row.says))) << shown[0].toStdString();
        EXPECT_EQ(Doc().m_points, before);
    }
}

TEST_F(EditCommandsTest, PasteSettlesTheDecimalMarkOnAllItsLinesAndSaysWhatItFound)
{
    const auto before = Doc().m_points;
    QApplication::clipboard()->setText(QStringLiteral("0;0\n1,5;2,5\n"));
    prompts.confirmations = {true};
    Trigger(CommandId::EditPaste);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    auto expected = before;
    expected.insert(expected.end(), {0, 0, 1.5, 2.5});
    EXPECT_EQ(Doc().m_points, expected);
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], QStringLiteral("Add 2 points from the clipboard to the adjustment?\n\n"
                                                   "x and y separated by semicolons, with a decimal comma."));

    // Marks that contradict each other are refused, and the message says
    // where they can be chosen.
    QApplication::clipboard()->setText(QStringLiteral("1.5;2\n1,5;2\n"));
    Trigger(CommandId::EditPaste);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("Line 2: x is not a number: \"1,5;2\"")))
        << prompts.errors[0].toStdString();
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("File > Import points... lets you choose")));
    EXPECT_EQ(Doc().m_points, expected);
}

TEST_F(EditCommandsTest, PasteReadsOnTheSideInPiecesAndACancelledPasteChangesNothing)
{
    const auto before = Doc().m_points;
    const auto undoCount = Doc().UndoStack()->count();
    // A line with a character outside the Basic Multilingual Plane that
    // straddles the end of the first piece (a million characters), so that
    // a piece cut between its halves shows in the message.
    const int piece = 1 << 20;
    QString text;
    while (text.size() + 4 <= piece - 1)
        text += QStringLiteral("1;2\n");
    while (text.size() < piece - 1)
        text += QLatin1Char('\n');
    const int lines = int(text.count(QLatin1Char('\n')));
    text += QString::fromUtf8("\xF0\x9F\x98\x80;1\n");
    ASSERT_TRUE(text[piece - 1].isHighSurrogate());
    QApplication::clipboard()->setText(text);
    prompts.workTitles.clear();
    Trigger(CommandId::EditPaste);
    EXPECT_EQ(prompts.workTitles.value(0), QStringLiteral("Paste"));
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(
        QStringLiteral("Line %1: x is not a number: \"").arg(lines + 1) + QString::fromUtf8("\xF0\x9F\x98\x80;1\"")))
        << prompts.errors[0].toStdString();

    // Cancelled while it reads: no question, no message, no change.
    QApplication::clipboard()->setText(QStringLiteral("1;2\n3;4\n"));
    prompts.errors.clear();
    prompts.cancelWork = 1;
    Trigger(CommandId::EditPaste);
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(Doc().m_points, before);
    EXPECT_EQ(Doc().UndoStack()->count(), undoCount);
}

TEST_F(EditCommandsTest, WhatTheGridCopiesPastesBackExactly)
{
    Doc().AddObservation(0.1 + 0.2, 1.0 / 3.0);
    const auto before = Doc().m_points;
    View().PointsGridCtrl()->setFocus();
    Trigger(CommandId::EditCopy);
    prompts.confirmations = {true};
    Trigger(CommandId::EditPaste);
    auto twice = before;
    twice.insert(twice.end(), before.begin(), before.end());
    EXPECT_EQ(Doc().m_points, twice);
}

class ImportTest : public EditCommandsTest {
protected:
    QString Csv()
    {
        return WriteFile(QStringLiteral("field.csv"), "Punkt;X;Y\n1;10,5;0\n2;0;10,5\n3;-10,5;0\n4;0;-10\n");
    }
};

TEST_F(ImportTest, ReplacesThePointsWithTheListUndoablyAndKeepsTheFigure)
{
    const auto opened = Doc().m_points;
    prompts.otherFiles = {Csv()};
    prompts.importOptions = PointListOptions{};
    Trigger(CommandId::FileImportPoints);
    EXPECT_EQ(prompts.fileDialogs.back().first, FileDialogKind::ImportPoints);
    EXPECT_EQ(prompts.importShown, QStringList{"field.csv"});
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    EXPECT_EQ(Doc().m_points, (std::vector<double>{10.5, 0, 0, 10.5, -10.5, 0, 0, -10}));
    EXPECT_EQ(Doc().m_shape, Circle);
    EXPECT_EQ(Doc().m_solution.size(), 3u);
    // An import is not the file it came from: saving it asks for a name.
    EXPECT_EQ(Doc().GetTitle(), QStringLiteral("Untitled"));
    EXPECT_TRUE(Doc().IsModified());

    Doc().UndoStack()->undo();
    EXPECT_EQ(Doc().m_points, opened);
    EXPECT_EQ(Doc().GetTitle(), QStringLiteral("ring.txt"));
}

TEST_F(ImportTest, UsesTheChosenOptionsAndRemembersThemForTheNextImport)
{
    const QString path = WriteFile(QStringLiteral("blanks.txt"), "1,5 2,5\n3 4\n5 6\n");
    PointListOptions asked;
    asked.separator = PointListSeparator::Blanks;
    asked.decimal = PointListDecimal::Point;
    prompts.otherFiles = {path};
    prompts.importOptions = asked;
    Trigger(CommandId::FileImportPoints);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("Line 1: x is not a number: \"1,5 2,5\"")))
        << prompts.errors[0].toStdString();

    // The dialog starts from the last choice; Cancel imports nothing.
    prompts.importOptions.reset();
    prompts.otherFiles = {path};
    const auto points = Doc().m_points;
    Trigger(CommandId::FileImportPoints);
    ASSERT_EQ(prompts.importOffered.size(), 2u);
    EXPECT_EQ(prompts.importOffered[1].separator, PointListSeparator::Blanks);
    EXPECT_EQ(prompts.importOffered[1].decimal, PointListDecimal::Point);
    EXPECT_EQ(Doc().m_points, points);
}

TEST_F(ImportTest, AsksBeforeReplacingAModifiedDocumentAndRefusesWhatIsNoFile)
{
    Doc().AddObservation(1, 1);
    const auto modified = Doc().m_points;
    prompts.otherFiles = {Csv()};
    prompts.importOptions = PointListOptions{};
    prompts.saveAnswers = {Answer::Cancel};
    Trigger(CommandId::FileImportPoints);
    EXPECT_EQ(prompts.saveQuestions, QStringList{"ring.txt"});
    EXPECT_EQ(Doc().m_points, modified);

    // A device is no list: it is refused before it is read.
    prompts.otherFiles = {QStringLiteral("/dev/null")};
    Trigger(CommandId::FileImportPoints);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("not a regular file"))) << prompts.errors[0].toStdString();
    EXPECT_EQ(Doc().m_points, modified);

    // A list without a point is said to be one.
    prompts.otherFiles = {WriteFile(QStringLiteral("header.csv"), "x,y\n")};
    Trigger(CommandId::FileImportPoints);
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[1].contains(QStringLiteral("holds no points")));
}

// A named pipe is read like a file: what it gives is imported, with the
// decimal mark settled on all its lines.
TEST_F(ImportTest, ReadsANamedPipe)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
    const QByteArray native = QFile::encodeName(fifo);
    ASSERT_EQ(mkfifo(native.constData(), 0600), 0);
    std::atomic<bool> wrote{false};
    std::thread writer([&] {
        // Waits at most a few seconds for the import to open the pipe.
        for (int attempt = 0; attempt < 300; ++attempt) {
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                const char list[] = "x;y\n0;0\n1,5;2,5\n3;4\n";
                wrote = ::write(fd, list, sizeof list - 1) == ssize_t(sizeof list - 1);
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    prompts.otherFiles = {fifo};
    prompts.importOptions = PointListOptions{};
    Trigger(CommandId::FileImportPoints);
    writer.join();
    ASSERT_TRUE(wrote);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    EXPECT_EQ(prompts.importShown, QStringList{"pipe.csv"});
    EXPECT_EQ(Doc().m_points, (std::vector<double>{0, 0, 1.5, 2.5, 3, 4}));
}

// A pipe whose writer writes nothing: the window's thread never waits for
// it, and Cancel on the side is seen at once; the document stays as it was.
TEST_F(ImportTest, CancelStopsTheWaitForAPipeThatGivesNothing)
{
    const auto opened = Doc().m_points;
    const QString fifo = dir.filePath(QStringLiteral("silent.csv"));
    const QByteArray native = QFile::encodeName(fifo);
    ASSERT_EQ(mkfifo(native.constData(), 0600), 0);
    // Both ends, so that the pipe has a writer that never writes.
    const int writer = ::open(native.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    bool stoppedInTime = false;
    Doc().SetWorkRunner([&](const QString&, WorkProgress& progress, const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread job([&] {
            work();
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        progress.Cancel();
        for (int wait = 0; wait < 300 && !done; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stoppedInTime = done;
        // Past the limit the writer goes, which ends even a blocking read.
        if (!stoppedInTime)
            ::close(writer);
        job.join();
    });
    prompts.otherFiles = {fifo};
    prompts.importOptions = PointListOptions{};
    Trigger(CommandId::FileImportPoints);
    if (!stoppedInTime)
        ADD_FAILURE() << "Cancel was not seen while the pipe gave nothing";
    else
        ::close(writer);
    EXPECT_TRUE(Doc().WasCancelled());
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    EXPECT_EQ(Doc().m_points, opened);
}

} // namespace
