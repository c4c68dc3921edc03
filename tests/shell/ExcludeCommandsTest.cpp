// Tools > Exclude flagged points and fit again in the window: enabled while
// the fit flags a point still in it, one step for Undo; and the window with
// named points and a point left out, written as a picture when
// HALVEMORRIN_SCREENSHOT_DIR names a directory.
#include "ShellTestSupport.h"

#include <QDir>
#include <QTest>
#include <QUndoStack>

#include "views/CHalvemorrinView.h"
#include "views/GridModel.h"
#include "views/PointsGrid.h"

namespace {

class ExcludeCommandsTest : public ShellTest {};

// The Gander-Golub-Strebel circle with a seventh point far off, and a
// tight a priori sigma: the orthogonal method's outlier test flags.
void LoadFlaggedCircle(CHalvemorrinDoc& doc)
{
    doc.m_settings.method = FitMethod::Orthogonal;
    doc.m_settings.aprioriSigma = 0.05;
    PointData data;
    data.ids = {"K1", "K2", "K3", "K4", "K5", "K6", "X9"};
    ASSERT_TRUE(doc.ReplacePoints({1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7, 6, 3}, std::move(data), Circle, "Load"));
    ASSERT_NE(doc.Result(), nullptr);
    ASSERT_FALSE(doc.Result()->Outliers().empty()) << "nothing flagged: the case tests nothing";
}

TEST_F(ExcludeCommandsTest, ToolsExcludesTheFlaggedPointsAsOneStep)
{
    auto app = Start();
    ASSERT_NE(app, nullptr);
    CHalvemorrinDoc& doc = *app->Document();
    QAction* exclude = app->MainFrame()->Action(CommandId::ToolsExcludeFlagged);
    ASSERT_NE(exclude, nullptr);
    EXPECT_FALSE(exclude->isEnabled()) << "no fit yet";
    LoadFlaggedCircle(doc);
    EXPECT_TRUE(exclude->isEnabled());
    const std::vector<std::int32_t> flagged = doc.Result()->Outliers();
    const int steps = doc.UndoStack()->count();
    exclude->trigger();
    EXPECT_EQ(doc.UndoStack()->count(), steps + 1);
    for (const std::int32_t i : flagged)
        EXPECT_FALSE(doc.m_pointData.Used(std::size_t(i))) << "point " << i;
    // Enabled only while the new fit flags a point still in it.
    bool stillIn = false;
    for (const std::int32_t i : doc.Result()->Outliers())
        stillIn = stillIn || doc.m_pointData.Used(std::size_t(i));
    EXPECT_EQ(exclude->isEnabled(), stillIn);
    const GridModel& grid = app->MainFrame()->View()->PointsGridCtrl()->Model();
    EXPECT_TRUE(grid.IsGreyed(flagged.front()));
    app->MainFrame()->Action(CommandId::EditUndo)->trigger();
    EXPECT_TRUE(doc.m_pointData.used.empty());
    EXPECT_TRUE(exclude->isEnabled());
}

TEST_F(ExcludeCommandsTest, TheWindowShowsNamesAndALeftOutPoint)
{
    auto app = Start();
    ASSERT_NE(app, nullptr);
    CMainFrame& frame = *app->MainFrame();
    CHalvemorrinDoc& doc = *app->Document();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    LoadFlaggedCircle(doc);
    ASSERT_TRUE(doc.SetPointsUsed({6}, false));
    frame.resize(1280, 800);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const PointsGrid& grid = *frame.View()->PointsGridCtrl();
    EXPECT_EQ(grid.DisplayText(-1, 6), QStringLiteral("X9"));
    EXPECT_TRUE(grid.Model().IsGreyed(6));
    const QString dir = qEnvironmentVariable("HALVEMORRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        const QString path = QDir(dir).filePath(QStringLiteral("window-named-excluded.png"));
        EXPECT_TRUE(frame.grab().save(path)) << path.toStdString();
    }
}

// A point the fit did not adjust (left out, or rejected by the robust
// estimation) has no redundancy of its own: its row is greyed, not tinted
// as weakly controlled, while a point of the fit with a redundancy below
// 0.1 still is.
TEST_F(ExcludeCommandsTest, OnlyAdjustedPointsAreTintedAsWeak)
{
    auto app = Start();
    ASSERT_NE(app, nullptr);
    CHalvemorrinDoc& doc = *app->Document();
    LoadFlaggedCircle(doc);
    ASSERT_TRUE(doc.SetPointsUsed({6}, false));
    const GridModel& grid = app->MainFrame()->View()->PointsGridCtrl()->Model();
    const std::vector<double>& redundancy = doc.Result()->Redundancy();
    ASSERT_EQ(redundancy.size(), 7u);
    EXPECT_EQ(redundancy[6], 0.0);
    EXPECT_TRUE(grid.IsGreyed(6));
    for (int column = PointsGrid::StandardizedResidual; column <= PointsGrid::BiasToNoise; ++column) {
        EXPECT_FALSE(grid.IsTinted(column, 6)) << "column " << column;
        for (int row = 0; row < 6; ++row)
            EXPECT_EQ(grid.IsTinted(column, row), redundancy[std::size_t(row)] < 0.1 && !grid.IsMarked(row))
                << "row " << row << ", redundancy " << redundancy[std::size_t(row)];
    }

    // The robust estimation's rejected point, of a fit without left-out ones.
    ASSERT_TRUE(doc.SetPointsUsed({6}, true));
    doc.m_settings.robust = RobustMethod::Msac;
    ASSERT_TRUE(doc.RunAdjustment());
    ASSERT_NE(doc.Result(), nullptr);
    ASSERT_TRUE(doc.Result()->Solved()) << doc.Result()->Report();
    const std::vector<std::int32_t> rejected = doc.Result()->Rejected();
    ASSERT_FALSE(rejected.empty()) << "nothing rejected: the case tests nothing";
    for (const std::int32_t i : rejected) {
        EXPECT_EQ(doc.Result()->Redundancy()[std::size_t(i)], 0.0);
        EXPECT_FALSE(grid.IsTinted(PointsGrid::StandardizedResidual, i)) << "rejected point " << i;
    }
}

// Points with a precision and a group each show those columns beside the
// others, the names with them when sorted by group.
TEST_F(ExcludeCommandsTest, TheWindowShowsPrecisionAndGroupColumns)
{
    auto app = Start();
    ASSERT_NE(app, nullptr);
    CMainFrame& frame = *app->MainFrame();
    CHalvemorrinDoc& doc = *app->Document();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    doc.m_settings.method = FitMethod::Orthogonal;
    PointData data;
    data.ids = {"K1", "K2", "K3", "K4", "K5", "K6"};
    data.groups = {"north", "north", "east", "east", "south", "south"};
    data.precision.sx = {0.1, 0.1, 0.2, 0.2, 0.1, 0.3};
    data.precision.sy = {0.1, 0.2, 0.2, 0.1, 0.1, 0.3};
    ASSERT_TRUE(doc.ReplacePoints({1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7}, std::move(data), Circle, "Load"));
    frame.resize(1280, 800);
    PointsGrid& grid = *frame.View()->PointsGridCtrl();
    ASSERT_GE(grid.GroupColumn(), 0);
    ASSERT_TRUE(grid.SortRows(grid.GroupColumn(), true));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(grid.DisplayText(-1, 0), QStringLiteral("K3"));
    EXPECT_EQ(grid.DisplayText(grid.PrecisionColumn(), 0), QStringLiteral("0.200000"));
    // A weakly controlled point is tinted in the columns of the tests and
    // the reliability only, not in those of what it carries.
    const std::vector<double>& redundancy = doc.Result()->Redundancy();
    int weakRows = 0;
    for (int row = 0; row < grid.RowCount(); ++row) {
        const auto point = std::size_t(grid.Model().WrittenRow(row));
        if (!(redundancy[point] < 0.1) || grid.Model().IsMarked(row))
            continue;
        ++weakRows;
        for (int column = PointsGrid::StandardizedResidual; column <= PointsGrid::BiasToNoise; ++column)
            EXPECT_TRUE(grid.Model().IsTinted(column, row)) << "row " << row << ", column " << column;
        for (const int column : {grid.PrecisionColumn(), grid.PrecisionColumn() + 1, grid.GroupColumn()})
            EXPECT_FALSE(grid.Model().IsTinted(column, row)) << "row " << row << ", column " << column;
    }
    EXPECT_GT(weakRows, 0) << "no weak point: the case tests nothing";
    const QString dir = qEnvironmentVariable("HALVEMORRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        const QString path = QDir(dir).filePath(QStringLiteral("window-precision-groups.png"));
        EXPECT_TRUE(frame.grab().save(path)) << path.toStdString();
    }
}

} // namespace
