// Edit > Copy and Paste, and File > Import points...: points in and out as
// text.
#include "ShellTestSupport.h"

#include <QClipboard>
#include <QTest>
#include <QUndoStack>

#include <sys/stat.h>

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

    // A named pipe would never end: it is refused before it is read.
    const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    prompts.otherFiles = {fifo};
    {
        const Watchdog watchdog("the import of a named pipe");
        Trigger(CommandId::FileImportPoints);
    }
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("not a regular file")));
    EXPECT_EQ(Doc().m_points, modified);

    // A list without a point is said to be one.
    prompts.otherFiles = {WriteFile(QStringLiteral("header.csv"), "x,y\n")};
    Trigger(CommandId::FileImportPoints);
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[1].contains(QStringLiteral("holds no points")));
}

} // namespace
