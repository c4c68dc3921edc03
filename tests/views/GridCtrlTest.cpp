/*
 * Drives GridCtrl as a live widget and checks sizes, heading fonts, context menus, background
 * painting and taking over a placeholder's place in a layout. Most tests share a fixture that
 * shows a small grid subclass; the menu tests send it events at computed pixel positions and read
 * back what its overrides recorded. A menu request passes through OnMenuStart, then the
 * replaceable menu runner, and reaches OnMenuCommand only if the runner returns an action. The
 * positions rely on the default cell sizes and on a window large enough to leave bare space beyond
 * the cells.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QVBoxLayout>

#include <vector>

#include "tests/views/ViewsTestSupport.h"
#include "views/GridCtrl.h"

namespace {

// The paint test tells bare area from cells by exact equality with this colour, so nothing else
// drawn at the sampled spots may use it.
const QColor kUncovered(10, 200, 30);

// A grid that records what the control asks of it.
class RecordingGrid : public GridCtrl {
public:
    // Coordinates as the control passes them: -1 stands for no column or no row, and the section
    // tells a heading from bare space.
    struct Press {
        int column;
        int row;
        int section;
        bool operator==(const Press& other) const
        {
            return column == other.column && row == other.row && section == other.section;
        }
    };

    int setups = 0;
    // Gains an entry on every OnMenuStart call, even one that refuses the menu, so an empty list
    // means the control never asked.
    std::vector<Press> starts;
    std::vector<std::pair<Press, int>> commands;
    // Becomes the answer of OnMenuStart. With false the items are still added, but the menu runner
    // must not be called.
    bool offerMenu = true;

protected:
    // At the default 75 by 20 pixels these 3 columns and 4 rows cover 225 by 80, which leaves bare
    // space to the right and below in the 500 by 200 window. Index -1 addresses headings: (column,
    // -1) is a column heading and (-1, row) a row heading.
    void OnSetup() override
    {
        ++setups;
        SetColumnCount(3);
        SetRowCount(4);
        for (int column = 0; column < 3; ++column)
            SetText(column, -1, QStringLiteral("C%1").arg(column));
        for (int row = 0; row < 4; ++row)
            SetText(-1, row, QString::number(row + 1), CellAlignment::Centre);
        EnableContextMenu(true);
    }
    bool OnMenuStart(int column, int row, int section) override
    {
        starts.push_back({column, row, section});
        // Starts from an empty menu on each request, so the offer is exactly these two items
        // however often it is asked for.
        ClearMenu();
        AddMenuItem(11, QStringLiteral("Eleven"));
        AddMenuItem(12, QStringLiteral("Twelve"));
        return offerMenu;
    }
    void OnMenuCommand(int column, int row, int section, int command) override
    {
        commands.push_back({{column, row, section}, command});
    }
    QColor OnDefaultBackground(int) override { return kUncovered; }
};

class GridCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(500, 200);
        // Never a real menu: it would wait for a user.
        grid.SetMenuRunner([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
        // Attaching is what triggers OnSetup, so the columns, rows and headings exist before the
        // first show.
        grid.Attach();
        grid.show();
        // Lets pending layout and show events run, because the tests read pixel positions straight
        // away.
        QApplication::processEvents();
    }

    // Takes column before row, as GridCtrl does, and swaps them for the model's index(row,
    // column). The result is in viewport coordinates, not those of the whole widget.
    QPoint CellCentre(int column, int row)
    {
        return grid.visualRect(grid.model()->index(row, column)).center();
    }

    RecordingGrid grid;
};

TEST_F(GridCtrlTest, UsesTheDefaultSizesAndShowsNothingEditable)
{
    EXPECT_EQ(grid.columnWidth(0), GridCtrl::kDefaultColumnWidth);
    // The plain numbers pin the values behind the constants; the press and paint positions below
    // depend on cells of 75 by 20.
    EXPECT_EQ(grid.columnWidth(2), 75);
    EXPECT_EQ(grid.rowHeight(0), GridCtrl::kDefaultRowHeight);
    EXPECT_EQ(grid.rowHeight(3), 20);
    EXPECT_EQ(grid.horizontalHeader()->height(), 20);
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST_F(GridCtrlTest, RaisesTheHeadingWeightBy200)
{
    QFont font = grid.font();
    // Fixes the starting weight at 400, so that 400 + 200 gives the 600 expected below. The font
    // is set on the grid alone and has to reach both headers.
    font.setWeight(QFont::Normal);
    grid.setFont(font);
    EXPECT_EQ(grid.horizontalHeader()->font().weight(), 600);
    EXPECT_EQ(grid.verticalHeader()->font().weight(), 600);
    EXPECT_EQ(grid.horizontalHeader()->font().family(), font.family());
}

TEST_F(GridCtrlTest, RunsTheSetUpOnceHoweverOftenItIsAttached)
{
    // The fixture has attached the grid once already, so this is the second call and the count
    // must stay at 1.
    grid.Attach();
    EXPECT_EQ(grid.setups, 1);
    EXPECT_EQ(grid.ColumnCount(), 3);
}

TEST_F(GridCtrlTest, RestoresTheDefaultColumnWidths)
{
    grid.setColumnWidth(1, 200);
    grid.SetText(0, 0, u"x");
    // Undoes the width of 200 and empties the cells, yet the column headings written in OnSetup
    // have to survive.
    grid.ResetCells();
    EXPECT_EQ(grid.columnWidth(1), 75);
    EXPECT_EQ(grid.DisplayText(0, 0), QString());
    EXPECT_EQ(grid.DisplayText(1, -1), QStringLiteral("C1"));
}

struct PressCase {
    const char* name;
    enum Where { Cell, BelowRows, RightOfColumns, ColumnHeading, BeyondHeadings, RowHeading,
                 BelowRowHeadings, Corner } where;
    RecordingGrid::Press expected;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class GridCtrlPress : public GridCtrlTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(GridCtrlPress, ReportsColumnRowAndSection)
{
    const PressCase& c = GetParam();
    QHeaderView* top = grid.horizontalHeader();
    QHeaderView* side = grid.verticalHeader();
    // Each case aims at one spot; offsets of 5 pixels from the far edge land in bare space because
    // the sections end well before it.
    switch (c.where) {
    case PressCase::Cell:
        SendContextMenu(grid.viewport(), CellCentre(1, 2));
        break;
    case PressCase::BelowRows:
        // The x still lies over column 2, so that column is reported although no row is under the
        // pointer.
        SendContextMenu(grid.viewport(), QPoint(CellCentre(2, 0).x(), grid.viewport()->height() - 5));
        break;
    case PressCase::RightOfColumns:
        SendContextMenu(grid.viewport(), QPoint(grid.viewport()->width() - 5, CellCentre(0, 1).y()));
        break;
    case PressCase::ColumnHeading:
        SendContextMenu(top->viewport(), QPoint(top->sectionViewportPosition(2) + 10, 10));
        break;
    case PressCase::BeyondHeadings:
        SendContextMenu(top->viewport(), QPoint(top->viewport()->width() - 5, 10));
        break;
    case PressCase::RowHeading:
        SendContextMenu(side->viewport(), QPoint(5, side->sectionViewportPosition(3) + 10));
        break;
    case PressCase::BelowRowHeadings:
        SendContextMenu(side->viewport(), QPoint(5, side->viewport()->height() - 5));
        break;
    case PressCase::Corner: {
        // The corner button is found by type among the direct children of the table view, as the
        // view gives no accessor for it.
        auto* corner = grid.findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(corner, nullptr);
        SendContextMenu(corner, QPoint(2, 2));
        break;
    }
    }
    // Stops here unless exactly one request arrived, which also keeps the indexing below valid.
    ASSERT_EQ(grid.starts.size(), 1u);
    EXPECT_EQ(grid.starts[0].column, c.expected.column);
    EXPECT_EQ(grid.starts[0].row, c.expected.row);
    EXPECT_EQ(grid.starts[0].section, c.expected.section);
}

// Column and row alone are ambiguous: {2, -1} comes both from below the rows and from the heading
// of column 2, and only the section separates them.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridCtrlPress,
    ::testing::Values(
        PressCase{"Cell", PressCase::Cell, {1, 2, GridCtrl::CellArea}},
        PressCase{"BelowRows", PressCase::BelowRows, {2, -1, GridCtrl::CellArea}},
        PressCase{"RightOfColumns", PressCase::RightOfColumns, {-1, 1, GridCtrl::CellArea}},
        PressCase{"ColumnHeading", PressCase::ColumnHeading, {2, -1, GridCtrl::ColumnHeadings}},
        PressCase{"BeyondHeadings", PressCase::BeyondHeadings, {-1, -1, GridCtrl::ColumnHeadings}},
        PressCase{"RowHeading", PressCase::RowHeading, {-1, 3, GridCtrl::RowHeadings}},
        PressCase{"BelowRowHeadings", PressCase::BelowRowHeadings, {-1, -1, GridCtrl::RowHeadings}},
        PressCase{"Corner", PressCase::Corner, {-1, -1, GridCtrl::CornerButton}}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

TEST_F(GridCtrlTest, HandsTheChosenCommandToTheGrid)
{
    QStringList offered;
    grid.SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions())
            offered << action->text();
        // Picks the second item, so the id 12 must come back rather than the first item's id or
        // the position 1.
        return menu.actions().at(1);
    });
    SendContextMenu(grid.viewport(), CellCentre(0, 1));
    EXPECT_EQ(offered, (QStringList{"Eleven", "Twelve"}));
    ASSERT_EQ(grid.commands.size(), 1u);
    EXPECT_TRUE((grid.commands[0].first == RecordingGrid::Press{0, 1, GridCtrl::CellArea}));
    EXPECT_EQ(grid.commands[0].second, 12);
}

TEST_F(GridCtrlTest, ShowsNoMenuWhenTheGridSaysNoOrItIsDismissed)
{
    int runs = 0;
    grid.SetMenuRunner([&](QMenu&, const QPoint&) -> QAction* {
        ++runs;
        return nullptr;
    });
    SendContextMenu(grid.viewport(), CellCentre(0, 0));
    // One run with no command shows that the menu was opened and that a null action counts as
    // dismissal.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(grid.commands.empty());

    grid.offerMenu = false;
    SendContextMenu(grid.viewport(), CellCentre(0, 0));
    // The count staying at 1 shows that the refusal took effect before the runner was reached.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(grid.commands.empty());
}

TEST_F(GridCtrlTest, AsksNothingWhileTheMenuIsDisabled)
{
    grid.EnableContextMenu(false);
    SendContextMenu(grid.viewport(), CellCentre(0, 0));
    SendContextMenu(grid.horizontalHeader()->viewport(), QPoint(10, 10));
    // Checks the question itself, not just the menu: OnMenuStart must not be called for cells or
    // for headings.
    EXPECT_TRUE(grid.starts.empty());
}

TEST_F(GridCtrlTest, PaintsTheAreaNoCellCoversInTheDefaultBackground)
{
    grid.RedrawAll();
    const QImage image = grid.grab().toImage();
    // The grab covers the whole widget, headers included, while cell positions are relative to the
    // viewport; this offset converts between them.
    const QPoint origin = grid.viewport()->mapTo(&grid, QPoint(0, 0));
    const int right = grid.columnViewportPosition(2) + grid.columnWidth(2);
    const int bottom = grid.rowViewportPosition(3) + grid.rowHeight(3);
    // Guards the samples taken 5 pixels past the cells: without bare space there, they would fall
    // outside the viewport.
    ASSERT_LT(right + 10, grid.viewport()->width());
    ASSERT_LT(bottom + 10, grid.viewport()->height());

    EXPECT_EQ(QColor(image.pixel(origin + QPoint(right + 5, 5))), kUncovered) << "right of the cells";
    EXPECT_EQ(QColor(image.pixel(origin + QPoint(5, bottom + 5))), kUncovered) << "below the cells";
    // Twenty pixels right of the centre is still inside the cell, whose half width is about 37.
    EXPECT_NE(QColor(image.pixel(origin + CellCentre(1, 1) + QPoint(20, 0))), kUncovered) << "a cell";

    QHeaderView* top = grid.horizontalHeader();
    const QPoint topOrigin = top->viewport()->mapTo(&grid, QPoint(0, 0));
    // The header length is the sum of its sections, 3 * 75 = 225, so the sample lies at x = 230,
    // past the last heading.
    EXPECT_EQ(QColor(image.pixel(topOrigin + QPoint(top->length() + 5, 10))), kUncovered)
        << "beyond the column headings";
    QHeaderView* side = grid.verticalHeader();
    const QPoint sideOrigin = side->viewport()->mapTo(&grid, QPoint(0, 0));
    EXPECT_EQ(QColor(image.pixel(sideOrigin + QPoint(5, side->length() + 5))), kUncovered)
        << "below the row headings";
}

TEST(GridCtrlAttach, TakesThePlaceOfAPlaceholder)
{
    // The form owns its children, so the widgets created with new below need no deletion here.
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* above = new QWidget;
    auto* placeholder = new QWidget;
    placeholder->setObjectName(QStringLiteral("pointsGrid"));
    layout->addWidget(above);
    layout->addWidget(placeholder);
    auto* grid = new RecordingGrid;
    grid->Attach(placeholder);

    EXPECT_EQ(grid->parentWidget(), &form);
    // Index 1 is the slot the placeholder held, so the grid must go there and not simply be
    // appended.
    EXPECT_EQ(layout->indexOf(grid), 1);
    EXPECT_EQ(layout->indexOf(placeholder), -1);
    EXPECT_EQ(grid->objectName(), QStringLiteral("pointsGrid"));
    EXPECT_EQ(grid->setups, 1);
    // No event loop runs here, so deferred deletions are delivered by hand. After that the shared
    // object name must lead to the grid.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("pointsGrid")), grid);
}

} // namespace
