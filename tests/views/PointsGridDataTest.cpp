// The points grid with what the points carry beside x and y: names in the
// row headings that travel with a sort, the precision and group columns
// only when there are any, greyed rows for the points left out of the fit,
// and the context menu's removal and use commands naming the right points.
#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>

#include <map>
#include <memory>
#include <vector>

#include "tests/views/ViewsTestSupport.h"
#include "views/GridModel.h"
#include "views/PlotRenderer.h"
#include "views/PointsGrid.h"

namespace {

using Indices = std::vector<std::size_t>;

class PointsGridDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(640, 260);
        grid.Attach();
        grid.show();
        QApplication::processEvents();
        QObject::connect(&grid, &PointsGrid::removePointRequested,
                         [this](std::size_t index) { removed.push_back(index); });
        QObject::connect(&grid, &PointsGrid::pointsUseRequested, [this](const Indices& points, bool used) {
            useRequests.push_back({points, used});
        });
        QObject::connect(&grid, &PointsGrid::excludeFlaggedRequested, [this] { ++flaggedRequests; });
        grid.SetMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            enabled.clear();
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                if (!action->text().isEmpty())
                    enabled[action->text()] = action->isEnabled();
                if (action->text() == choice && action->isEnabled())
                    chosen = action;
            }
            return chosen;
        });
    }

    // x 3, 1, 2, 5 named C, A, B, E; B left out.
    void FillNamed(bool withPrecision, bool withGroups)
    {
        grid.SetData(2, {3, 30, 1, 10, 2, 20, 5, 50}, {}, {});
        auto data = std::make_shared<PointData>();
        data->ids = {"C", "A", "B", "E"};
        data->used = {1, 1, 0, 1};
        if (withPrecision) {
            data->precision.sx = {0.3, 0.1, 0.2, 0.5};
            data->precision.sy = {0.03, 0.01, 0.02, 0.05};
        }
        if (withGroups)
            data->groups = {"west", "east", "east", "north"};
        grid.SetPointData(2, data);
    }

    void Choose(int row, const QString& item)
    {
        choice = item;
        grid.OpenContextMenu(0, row, GridCtrl::CellArea, QPoint());
    }

    QStringList RowHeadings() const
    {
        QStringList headings;
        for (int row = 0; row < grid.RowCount(); ++row)
            headings << grid.DisplayText(-1, row);
        return headings;
    }

    PointsGrid grid;
    QString choice;
    std::map<QString, bool> enabled;
    Indices removed;
    std::vector<std::pair<Indices, bool>> useRequests;
    int flaggedRequests = 0;
};

TEST_F(PointsGridDataTest, NamesTravelWithTheirRowsWhenSorted)
{
    FillNamed(false, false);
    EXPECT_EQ(RowHeadings(), (QStringList{"C", "A", "B", "E"}));
    ASSERT_TRUE(grid.SortRows(PointsGrid::ProvisionalX, false));
    EXPECT_EQ(RowHeadings(), (QStringList{"E", "C", "B", "A"}));
    // The left-out point's row is greyed wherever it went, with its own tip.
    for (int row = 0; row < grid.RowCount(); ++row)
        EXPECT_EQ(grid.Model().IsGreyed(row), row == 2) << "row " << row;
    EXPECT_TRUE(grid.Model().GreyTip(2).startsWith("Excluded from the fit"));
}

TEST_F(PointsGridDataTest, SortedRowsRemoveAndExcludeTheirOwnPoints)
{
    FillNamed(false, false);
    ASSERT_TRUE(grid.SortRows(PointsGrid::ProvisionalX, true));  // A, B, C, E
    Choose(0, "Remove row from adjustment");
    EXPECT_EQ(removed, (Indices{1}));  // A

    Choose(3, "Exclude from the fit");  // E, the row alone
    ASSERT_EQ(useRequests.size(), 1u);
    EXPECT_EQ(useRequests[0], std::make_pair(Indices{3}, false));
    EXPECT_FALSE(enabled["Include in the fit"]) << "E is used";

    // B (excluded) and C (used) selected: both items offered, for both.
    QItemSelectionModel* selection = grid.selectionModel();
    selection->select(grid.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(grid.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Choose(2, "Include in the fit");
    EXPECT_TRUE(enabled["Exclude from the fit"]);
    EXPECT_TRUE(enabled["Include in the fit"]);
    ASSERT_EQ(useRequests.size(), 2u);
    EXPECT_EQ(useRequests[1], std::make_pair(Indices{0, 2}, true));
    // A row outside the selection acts alone.
    Choose(3, "Exclude from the fit");
    ASSERT_EQ(useRequests.size(), 3u);
    EXPECT_EQ(useRequests[2].first, Indices{3});
}

TEST_F(PointsGridDataTest, ExcludingFlaggedPointsIsOfferedOnlyWhenSomeAreFlagged)
{
    grid.SetData(2, {3, 30, 1, 10, 2, 20}, {}, {});
    grid.SetStandardizedResiduals(2, ShareValues(std::vector<double>{0.1, 5, 0.2}), {});
    grid.SetPointData(2, std::make_shared<PointData>());
    Choose(0, "Exclude flagged points and fit again");
    EXPECT_FALSE(enabled["Exclude flagged points and fit again"]);
    EXPECT_EQ(flaggedRequests, 0);
    grid.SetStandardizedResiduals(2, ShareValues(std::vector<double>{0.1, 5, 0.2}), {1});
    grid.SetPointData(2, std::make_shared<PointData>());
    Choose(0, "Exclude flagged points and fit again");
    EXPECT_EQ(flaggedRequests, 1);
}

struct ColumnsCase {
    const char* name;
    bool precision;
    bool groups;
    QStringList extraHeadings;
};

void PrintTo(const ColumnsCase& c, std::ostream* os) { *os << c.name; }

class PointsGridColumns : public PointsGridDataTest, public ::testing::WithParamInterface<ColumnsCase> {};

TEST_P(PointsGridColumns, ShowOnlyWhatThePointsCarry)
{
    const ColumnsCase& c = GetParam();
    FillNamed(c.precision, c.groups);
    QStringList extra;
    for (int column = PointsGrid::kColumnCount; column < grid.ColumnCount(); ++column)
        extra << grid.DisplayText(column, -1);
    EXPECT_EQ(extra, c.extraHeadings);
    if (c.precision) {
        ASSERT_GE(grid.PrecisionColumn(), PointsGrid::kColumnCount);
        EXPECT_EQ(grid.Number(grid.PrecisionColumn(), 3), 0.5);
        EXPECT_EQ(grid.Number(grid.PrecisionColumn() + 1, 0), 0.03);
    }
    if (c.groups) {
        ASSERT_GE(grid.GroupColumn(), PointsGrid::kColumnCount);
        // Sorted by group, the names follow.
        ASSERT_TRUE(grid.SortRows(grid.GroupColumn(), true));
        EXPECT_EQ(RowHeadings(), (QStringList{"A", "B", "E", "C"}));
    }
    // A refill without data shows the plain grid again.
    grid.SetData(2, {3, 30, 1, 10}, {}, {});
    grid.SetPointData(2, std::make_shared<PointData>());
    EXPECT_EQ(grid.ColumnCount(), PointsGrid::kColumnCount);
    EXPECT_EQ(RowHeadings(), (QStringList{"1", "2"}));
    EXPECT_FALSE(grid.Model().IsGreyed(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, PointsGridColumns,
                         ::testing::Values(ColumnsCase{"NamesOnly", false, false, {}},
                                           ColumnsCase{"Precision", true, false, {"σx", "σy"}},
                                           ColumnsCase{"Groups", false, true, {"Group"}},
                                           ColumnsCase{"Both", true, true, {"σx", "σy", "Group"}}),
                         [](const ::testing::TestParamInfo<ColumnsCase>& info) { return info.param.name; });

// Rows greyed for two reasons keep the tip of the first.
TEST(GridModelGrey, EachGreyedRowKeepsTheTipItWasGreyedWith)
{
    GridModel model;
    model.SetColumns(1);
    model.SetRows(4);
    model.GreyRows({0, 2}, "rejected");
    model.GreyMoreRows({2, 3}, "excluded");
    EXPECT_EQ(model.GreyTip(0), "rejected");
    EXPECT_TRUE(model.GreyTip(1).isNull());
    EXPECT_EQ(model.GreyTip(2), "rejected");
    EXPECT_EQ(model.GreyTip(3), "excluded");
    model.GreyRows({}, "none");
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(model.IsGreyed(row));
}

// The plot marks a left-out point with an open grey square (grey on its
// edges, not at its centre, unlike the rejected points' cross) and names
// the mark in the legend, until the next points.
TEST(PlotExcluded, MarksTheExcludedPointsWithAnOpenSquare)
{
    const auto isGrey = [](QRgb p) {
        return qRed(p) > 90 && qRed(p) < 130 && qGreen(p) > 90 && qGreen(p) < 130 && qBlue(p) > 90 && qBlue(p) < 130;
    };
    const QRect client(0, 0, 500, 400);
    const auto render = [&](const PlotRenderer& plot) {
        QImage image(client.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        plot.Paint(painter, client);
        painter.fillRect(plot.LegendArea(client), Qt::white);
        return image;
    };
    PlotRenderer plot;
    const std::vector<double> points = {-4, -4, 0, 3, 4, 4};
    plot.SetData(Line, points, points, {0.5, 1}, client);
    plot.SetExcluded({1, 99});  // an index past the points is ignored
    const QImage image = render(plot);
    const QPoint at = plot.WorldToClient(0, 3);
    int edges = 0;
    for (const QPoint edge : {QPoint(5, 0), QPoint(-5, 0), QPoint(0, 5), QPoint(0, -5), QPoint(5, 5)})
        edges += isGrey(image.pixel(at + edge)) ? 1 : 0;
    EXPECT_EQ(edges, 5);
    EXPECT_FALSE(isGrey(image.pixel(at + QPoint(3, 3)))) << "open, not a cross";
    EXPECT_FALSE(isGrey(image.pixel(plot.WorldToClient(4, 4) + QPoint(5, 0))));
    const std::vector<QString> texts = plot.LegendTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Excluded points")), texts.end());
    plot.SetData(Line, points, points, {0.5, 1}, client);
    EXPECT_TRUE(plot.Excluded().empty());
}

} // namespace
