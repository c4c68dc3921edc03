// The main form with named points: a row of the sorted points grid removes
// or leaves out that row's very point, among points at one place too, and
// the grid shows the document's names and left-out points after each fit.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QUndoStack>

#include <string>
#include <vector>

#include "document/CHalvemorrinDoc.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/CHalvemorrinView.h"
#include "views/GridModel.h"
#include "views/PlotRenderer.h"
#include "views/PlotWnd.h"
#include "views/PointsGrid.h"

namespace {

class FormPointDataTest : public ::testing::Test {
protected:
    FormPointDataTest() : view(&doc)
    {
        // Every removal is answered Yes without a box.
        view.SetConfirmationBox([](QWidget*, const QString&, const QString&) { return 6; });
        view.resize(861, 421);
        view.show();
        view.OnInitialUpdate();
        SettleLayouts();
    }

    // P and Q share one place; R lies apart.
    void LoadNamed()
    {
        PointData data;
        data.ids = {"P", "R", "Q", "S"};
        ASSERT_TRUE(doc.ReplacePoints({1, 1, 5, 6, 1, 1, 3, 2}, std::move(data), Line, "Load"));
    }

    void Choose(int row, int command)
    {
        PointsGrid& grid = Grid();
        grid.SetMenuRunner([command](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == command)
                    return action;
            return nullptr;
        });
        grid.OpenContextMenu(0, row, GridCtrl::CellArea, QPoint());
    }

    PointsGrid& Grid() const { return *view.PointsGridCtrl(); }

    QStringList RowHeadings() const
    {
        QStringList headings;
        for (int row = 0; row < Grid().RowCount(); ++row)
            headings << Grid().DisplayText(-1, row);
        return headings;
    }

    std::vector<std::string> DocNames() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < doc.m_points.size() / 2; ++i)
            names.push_back(doc.PointName(i).toStdString());
        return names;
    }

    CHalvemorrinDoc doc;
    CHalvemorrinView view;
};

TEST_F(FormPointDataTest, ASortedRowRemovesItsOwnPointAmongPointsAtOnePlace)
{
    LoadNamed();
    EXPECT_EQ(RowHeadings(), (QStringList{"P", "R", "Q", "S"}));
    // By x descending: R, S, then P and Q (ties as written).
    ASSERT_TRUE(Grid().SortRows(PointsGrid::ProvisionalX, false));
    ASSERT_EQ(RowHeadings(), (QStringList{"R", "S", "P", "Q"}));
    Choose(3, PointsGrid::RemoveRow);
    EXPECT_EQ(DocNames(), (std::vector<std::string>{"P", "R", "S"}));
    EXPECT_EQ(RowHeadings(), (QStringList{"P", "R", "S"}));
}

TEST_F(FormPointDataTest, ExcludingFromTheGridGreysTheRowAndUndoesAsOneStep)
{
    LoadNamed();
    ASSERT_TRUE(Grid().SortRows(PointsGrid::ProvisionalX, false));  // R, S, P, Q
    const int steps = doc.UndoStack()->count();
    Choose(1, PointsGrid::ExcludeRows);  // S
    EXPECT_EQ(doc.m_pointData.used, (std::vector<std::uint8_t>{1, 1, 1, 0}));
    EXPECT_EQ(doc.UndoStack()->count(), steps + 1);
    // The refilled grid is in input order again, S's row greyed.
    ASSERT_EQ(RowHeadings(), (QStringList{"P", "R", "Q", "S"}));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Grid().Model().IsGreyed(row), row == 3) << "row " << row;
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.m_pointData.used.empty());
    EXPECT_FALSE(Grid().Model().IsGreyed(3));
}

// The plot's tip names the point under the pointer as the grid does.
TEST_F(FormPointDataTest, ThePlotsTipNamesThePoint)
{
    LoadNamed();
    PlotWnd& plot = *view.Plot();
    SettleLayouts();
    const QPoint r = plot.Renderer().WorldToClient(5, 6);
    EXPECT_TRUE(plot.PointToolTip(r).startsWith("Point R\n")) << plot.PointToolTip(r).toStdString();
    ASSERT_TRUE(doc.ReplacePoints({5, 6, 1, 1, 3, 2}, Line, "Plain"));
    SettleLayouts();
    EXPECT_TRUE(plot.PointToolTip(plot.Renderer().WorldToClient(5, 6)).startsWith("Point 1\n"));
}

} // namespace
