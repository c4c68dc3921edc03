/*
 * Exercises the points grid as a user meets it: each test fills it with flat x, y lists and
 * optional results, then reads back headings, cell text, colours, tips and signals. Context menus
 * are answered by a runner installed during set-up, which records the offered items and returns
 * the one named beforehand, so nothing waits for a real popup. A fill must come before the calls
 * that add standardized residuals, reliability figures or rejected rows, because refilling drops
 * them. Row arguments mean the displayed position, which a sort changes, while row headings and
 * point indices keep naming the input order (heading "2" is index 1).
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <vector>

#include "tests/views/ViewsTestSupport.h"
#include "views/PointsGrid.h"

namespace {

// Comma for decimals and dot for grouping, the reverse of the English locale, so a swapped
// separator shows up in the expected text.
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Googletest builds a new fixture for each test, so the grid starts unfilled and the recorded
// removals and menu items start empty.
class PointsGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mouse positions are later computed from cell rectangles and heading sections, so the
        // grid is sized, shown and its pending events processed before any test sends it an event.
        grid.resize(520, 260);
        grid.Attach();
        grid.show();
        QApplication::processEvents();
        // Connected before anything a test body connects. Qt calls slots in connection order, so a
        // removal is recorded here before a test's own slot refills the grid.
        QObject::connect(&grid, &PointsGrid::removeObservationRequested,
                         [this](double x, double y) { removals.push_back({x, y}); });
        // The menu never opens on screen: the runner records what it offers
        // and picks the item named in `choice`.
        grid.SetMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            // Cleared on each run, so the list describes the latest menu only. A separator has no
            // text and appears in it as an empty string.
            offered.clear();
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                offered << action->text();
                if (action->text() == choice)
                    chosen = action;
            }
            // Stays null when no item carries the chosen text, which is also what QMenu::exec
            // returns for a dismissed menu. Whether the item is enabled is not checked here.
            return chosen;
        });
    }

    // What the grid shows, row by row: the row heading, then the five cells.
    std::vector<QStringList> Shown() const
    {
        // Headings are read through the same call as cells, with -1 as the column for a row
        // heading and -1 as the row for a column heading. The loop ends at kColumnCount, so the
        // optional columns for standardized residuals and reliability are not part of the result.
        std::vector<QStringList> rows;
        for (int row = 0; row < grid.RowCount(); ++row) {
            QStringList cells{grid.DisplayText(-1, row)};
            for (int column = 0; column < PointsGrid::kColumnCount; ++column)
                cells << grid.DisplayText(column, row);
            rows.push_back(cells);
        }
        return rows;
    }

    QStringList RowHeadings() const
    {
        QStringList headings;
        for (int row = 0; row < grid.RowCount(); ++row)
            headings << grid.DisplayText(-1, row);
        return headings;
    }

    // The arguments are column then row, while the model's index takes row then column. The
    // rectangle is in viewport coordinates, so the event goes to the viewport, and the row must be
    // scrolled into view for its centre to be hit.
    void PressCell(int column, int row, const QString& item)
    {
        choice = item;
        SendContextMenu(grid.viewport(),
                        grid.visualRect(grid.model()->index(row, column)).center());
    }

    // Aims five pixels inside the section's left edge, in the coordinates of the header's own
    // viewport. The choice is set first because the runner reads it while the menu request is
    // being handled.
    void PressHeading(int column, const QString& item)
    {
        choice = item;
        QHeaderView* top = grid.horizontalHeader();
        SendContextMenu(top->viewport(), QPoint(top->sectionViewportPosition(column) + 5, 10));
    }

    PointsGrid grid;
    // The x and y of each removal request, in the order the signals arrived.
    std::vector<std::pair<double, double>> removals;
    QStringList offered;
    // Text of the item the runner will pick; it stays in force until the next press replaces it.
    QString choice;
};

// No data is set here: the placeholder row must exist from the start, numbered but with all five
// cells empty.
TEST_F(PointsGridTest, StartsWithOneEmptyRowNumberedOne)
{
    const QStringList headings{"Prov. X", "Prov. Y", "Adj. X", "Adj. Y", "Residual"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(grid.DisplayText(column, -1), headings[column]);
    ASSERT_EQ(Shown(), (std::vector<QStringList>{{"1", "", "", "", "", ""}}));
}

TEST_F(PointsGridTest, ShowsNoPointsAsTheSingleEmptyRow)
{
    // Two points go in first so that the second call has rows to take away; the grid must fall
    // back to one placeholder row, not to zero rows.
    grid.SetData(6, {1, 2, 3, 4}, {}, {});
    grid.SetData(6, {}, {}, {});
    EXPECT_EQ(Shown(), (std::vector<QStringList>{{"1", "", "", "", "", ""}}));
}

TEST_F(PointsGridTest, LeavesTheResultColumnsEmptyAfterAFailedAdjustment)
{
    // The list is flat, so these are the points (1, 2) and (3.5, -4). Empty result lists stand for
    // the failed fit and must give blank cells, not "0.00".
    grid.SetData(2, {1, 2, 3.5, -4}, {}, {});
    EXPECT_EQ(Shown(), (std::vector<QStringList>{{"1", "1.00", "2.00", "", "", ""},
                                                 {"2", "3.50", "-4.00", "", "", ""}}));
}

TEST_F(PointsGridTest, ShowsEveryColumnOfASuccessfulAdjustment)
{
    // The first argument is the number of decimals and applies to coordinates, adjusted values and
    // residuals alike: with 3, the residual 0.01 reads "0.010".
    grid.SetData(3, {1, 2, 3, 4}, {1.1, 2.2, 3.3, 4.4}, {0.01, -0.02});
    EXPECT_EQ(Shown(), (std::vector<QStringList>{{"1", "1.000", "2.000", "1.100", "2.200", "0.010"},
                                                 {"2", "3.000", "4.000", "3.300", "4.400", "-0.020"}}));
    EXPECT_EQ(grid.Cell(0, 0).alignment, CellAlignment::Right);
    EXPECT_EQ(grid.Cell(-1, 0).alignment, CellAlignment::Centre);
}

// One number with the locale and decimals to show it in. The expected text is UTF-8 and is decoded
// before it is compared.
struct DecimalsCase {
    const char* name;
    QLocale locale;
    int decimals;
    double value;
    const char* expected;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const DecimalsCase& c, std::ostream* os) { *os << c.name; }

class PointsGridDecimals : public PointsGridTest,
                           public ::testing::WithParamInterface<DecimalsCase> {};

TEST_P(PointsGridDecimals, FormatsInTheUsersLocale)
{
    const DecimalsCase& c = GetParam();
    // Switched before the fill and kept to the end of the test, so all three texts below are read
    // in the case's locale.
    LocaleScope locale(c.locale);
    // The same value is placed in a provisional, an adjusted and a residual cell, so one case
    // covers the formatting of all three kinds.
    grid.SetData(c.decimals, {c.value, 0.0}, {c.value, 0.0}, {c.value});
    EXPECT_EQ(grid.DisplayText(PointsGrid::ProvisionalX, 0), QString::fromUtf8(c.expected));
    EXPECT_EQ(grid.DisplayText(PointsGrid::AdjustedX, 0), QString::fromUtf8(c.expected));
    EXPECT_EQ(grid.DisplayText(PointsGrid::Residual, 0), QString::fromUtf8(c.expected));
    // Only the text is rounded; the cell keeps the full value.
    EXPECT_EQ(grid.Number(PointsGrid::ProvisionalX, 0), c.value);
}

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The system locale under LANG=C.
QLocale SystemCLocale()
{
    // Qt's C locale leaves out group separators by default. Resetting the number options turns
    // them back on, and the "CLocaleUngrouped" case still expects "-1234567.89", so the grid
    // itself must keep the digits ungrouped for this language.
    QLocale locale(QLocale::C);
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

// The last two cases fix the limits on decimals: -5 is treated as 0, so 2.4 reads "2", and 1000 is
// treated as 17, so 0.5 is followed by sixteen zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointsGridDecimals,
    ::testing::Values(
        DecimalsCase{"TwoEnglish", kEnglish, 2, 0.126, "0.13"},
        DecimalsCase{"TwoEnglishNegative", kEnglish, 2, -1234.567, "-1,234.57"},
        DecimalsCase{"TwoGerman", kGerman, 2, 0.126, "0,13"},
        DecimalsCase{"TwoGermanNegative", kGerman, 2, -1234.567, "-1.234,57"},
        DecimalsCase{"NoneEnglish", kEnglish, 0, 1234.567, "1,235"},
        DecimalsCase{"NoneGerman", kGerman, 0, 0.126, "0"},
        DecimalsCase{"SixEnglish", kEnglish, 6, 1234.5, "1,234.500000"},
        DecimalsCase{"CLocaleUngrouped", SystemCLocale(), 2, -1234567.891, "-1234567.89"},
        DecimalsCase{"NegativeDecimalsClampToNone", kEnglish, -5, 2.4, "2"},
        DecimalsCase{"HugeDecimalsClampToSeventeen", kEnglish, 1000, 0.5, "0.50000000000000000"}),
    [](const ::testing::TestParamInfo<DecimalsCase>& info) { return info.param.name; });

TEST_F(PointsGridTest, FollowsALocaleChangeOnTheNextRedraw)
{
    grid.SetData(1, {1.5, 0}, {}, {});
    // The locale changes after the fill and no new data is set, so the expected "1,5" requires the
    // text to be made when it is read rather than stored by SetData.
    LocaleScope german(kGerman);
    EXPECT_EQ(grid.DisplayText(0, 0), QStringLiteral("1,5"));
}

TEST_F(PointsGridTest, LeavesCellsEmptyForResultsShorterThanThePoints)
{
    // Two points, but adjusted values and a residual for the first alone. The second row must keep
    // its coordinates and leave the rest blank instead of reading past the end of the shorter
    // lists.
    grid.SetData(1, {1, 2, 3, 4}, {1, 2}, {0.5});
    EXPECT_EQ(Shown(), (std::vector<QStringList>{{"1", "1.0", "2.0", "1.0", "2.0", "0.5"},
                                                 {"2", "3.0", "4.0", "", "", ""}}));
}

TEST_F(PointsGridTest, DropsAnIncompleteLastPair)
{
    // The values 1, 2 make one point and the 3 has no partner, so one row remains. A lone 7 leaves
    // no point at all and gives the same placeholder row as empty input.
    grid.SetData(0, {1, 2, 3}, {}, {});
    EXPECT_EQ(RowHeadings(), QStringList{"1"});
    grid.SetData(0, {7}, {}, {});
    EXPECT_EQ(Shown(), (std::vector<QStringList>{{"1", "", "", "", "", ""}}));
}

// One place to ask for a menu. The index is a column for Cell and ColumnHeading and a row for
// RowHeading; the other two places do not read it.
struct MenuCase {
    const char* name;
    enum Where { Cell, RowHeading, ColumnHeading, BelowRows, Corner } where;
    int index;
    QStringList expected;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class PointsGridMenu : public PointsGridTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(PointsGridMenu, OffersTheItemsOfTheSection)
{
    const MenuCase& c = GetParam();
    grid.SetData(2, {1, 5, 3, 4}, {}, {});
    // A marker the runner wipes as soon as it is called. If it survives, no menu was run, which an
    // empty list could not tell apart from a menu without items.
    offered = QStringList{"not asked"};
    switch (c.where) {
    case MenuCase::Cell:
        PressCell(c.index, 1, QString());
        break;
    case MenuCase::RowHeading: {
        QHeaderView* side = grid.verticalHeader();
        SendContextMenu(side->viewport(), QPoint(5, side->sectionViewportPosition(c.index) + 5));
        break;
    }
    case MenuCase::ColumnHeading:
        PressHeading(c.index, QString());
        break;
    case MenuCase::BelowRows:
        // Two rows do not fill the viewport, so a point five pixels above its bottom edge lies
        // below the last row.
        SendContextMenu(grid.viewport(), QPoint(20, grid.viewport()->height() - 5));
        break;
    case MenuCase::Corner:
        // The corner is asked for directly, with -1 for both column and row, rather than through a
        // mouse event.
        grid.OpenContextMenu(-1, -1, GridCtrl::CornerButton, QPoint());
        break;
    }
    EXPECT_EQ(offered, c.expected);
}

// The whole menu of the placeholder row: the items about use in the fit are absent there.
const QStringList kRemove{"Remove row from adjustment"};
// A point's row: the removal, then (after a separator) its use in the fit.
const QStringList kPointRow{"Remove row from adjustment", "", "Exclude from the fit", "Include in the fit",
                            "Exclude flagged points and fit again"};
const QStringList kSort{"Sort ascending", "Sort descending"};
const QStringList kNone{"not asked"};

INSTANTIATE_TEST_SUITE_P(
    Cases, PointsGridMenu,
    ::testing::Values(MenuCase{"CellFirstColumn", MenuCase::Cell, 0, kPointRow},
                      MenuCase{"CellResidual", MenuCase::Cell, 4, kPointRow},
                      MenuCase{"RowNumber", MenuCase::RowHeading, 1, kPointRow},
                      MenuCase{"HeadingProvX", MenuCase::ColumnHeading, 0, kSort},
                      MenuCase{"HeadingResidual", MenuCase::ColumnHeading, 4, kSort},
                      MenuCase{"BelowLastRow", MenuCase::BelowRows, 0, kNone},
                      MenuCase{"CornerButton", MenuCase::Corner, 0, kNone}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return info.param.name; });

TEST_F(PointsGridTest, SortsDescendingByProvisionalX)
{
    // The x values 1, 3, 2 in descending order put points 2, 3, 1 on top of each other, and each
    // heading keeps its point's input number.
    grid.SetData(0, {1, 5, 3, 4, 2, 6}, {}, {});
    PressHeading(PointsGrid::ProvisionalX, QStringLiteral("Sort descending"));
    EXPECT_EQ(Shown(), (std::vector<QStringList>{{"2", "3", "4", "", "", ""},
                                                 {"3", "2", "6", "", "", ""},
                                                 {"1", "1", "5", "", "", ""}}));
}

TEST_F(PointsGridTest, SortsAscendingByResidualValueNotText)
{
    // By value the residuals run -2, 9, 10, which gives rows 2, 3, 1. Compared as text, "10" would
    // come before "9" and the order would be 2, 1, 3.
    grid.SetData(0, {1, 1, 2, 2, 3, 3}, {1, 1, 2, 2, 3, 3}, {10, -2, 9});
    PressHeading(PointsGrid::Residual, QStringLiteral("Sort ascending"));
    EXPECT_EQ(RowHeadings(), (QStringList{"2", "3", "1"}));
}

TEST_F(PointsGridTest, SortsAnEmptyColumnAsAllEqual)
{
    grid.SetData(0, {3, 1, 1, 2, 2, 3}, {}, {});
    // With no adjusted values every cell compares equal, so the sort has to be stable: even
    // descending, the rows keep their input order instead of being reversed.
    PressHeading(PointsGrid::AdjustedX, QStringLiteral("Sort descending"));
    EXPECT_EQ(RowHeadings(), (QStringList{"1", "2", "3"}));
}

TEST_F(PointsGridTest, RefillsInInputOrderAfterASort)
{
    grid.SetData(0, {1, 5, 3, 4, 2, 6}, {}, {});
    PressHeading(PointsGrid::ProvisionalY, QStringLiteral("Sort ascending"));
    // Asserted because the rest proves something only if the rows really were out of input order
    // (y is 5, 4, 6) before the refill.
    ASSERT_EQ(RowHeadings(), (QStringList{"2", "1", "3"}));
    grid.SetData(0, {1, 5, 3, 4, 2, 6, 0, 0}, {}, {});
    EXPECT_EQ(RowHeadings(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(grid.DisplayText(0, 0), QStringLiteral("1"));
}

TEST_F(PointsGridTest, RequestsRemovalWithTheStoredFullPrecisionValues)
{
    const double x = 0.12345678901234567;
    const double y = -9876.543210987654;
    // At two decimals the row shows rounded numbers, yet the request must carry the doubles
    // exactly as given, hence the plain equality below. A receiver looking the point up by value
    // could not find it from rounded ones.
    grid.SetData(2, {5, 5, x, y}, {}, {});
    // The click lands on the residual, so the reported pair must come from the row's point and not
    // from the clicked cell.
    PressCell(PointsGrid::Residual, 1, QStringLiteral("Remove row from adjustment"));
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].first, x);
    EXPECT_EQ(removals[0].second, y);
}

TEST_F(PointsGridTest, RequestsRemovalOfTheSortedRowsOwnPoint)
{
    grid.SetData(0, {1, 5, 3, 4, 2, 6}, {}, {});
    PressHeading(PointsGrid::ProvisionalX, QStringLiteral("Sort descending"));
    QHeaderView* side = grid.verticalHeader();
    choice = QStringLiteral("Remove row from adjustment");
    // After the sort the rows are points 2, 3, 1, so displayed row 1 is point 3, at (2, 6). Using
    // the row as an input index would wrongly report (3, 4).
    SendContextMenu(side->viewport(), QPoint(5, side->sectionViewportPosition(1) + 5));
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0], (std::pair<double, double>{2, 6}));
}

TEST_F(PointsGridTest, RequestsNothingForTheEmptyRow)
{
    PressCell(0, 0, QStringLiteral("Remove row from adjustment"));
    // The removal is offered for the placeholder row too, but picking it must emit nothing, as
    // there is no point behind the row.
    EXPECT_EQ(offered, kRemove);
    EXPECT_TRUE(removals.empty());
}

// The form answers a removal by refilling the grid before the signal
// returns; the grid must not touch the old rows afterwards.
TEST_F(PointsGridTest, SurvivesBeingRefilledFromInsideTheRemovalRequest)
{
    grid.SetData(1, {1, 2, 3, 4, 5, 6}, {}, {});
    QObject::connect(&grid, &PointsGrid::removeObservationRequested, [this](double, double) {
        grid.SetData(1, {}, {}, {});
    });
    // The last row is chosen because the refill from the slot leaves a single row, so its old
    // position no longer exists when the signal returns.
    PressCell(0, 2, QStringLiteral("Remove row from adjustment"));
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(Shown(), (std::vector<QStringList>{{"1", "", "", "", "", ""}}));
}

TEST_F(PointsGridTest, KeepsItsModelConsistentThroughFillsSortsAndRemovals)
{
    // In Warning mode the tester reports a broken model as Qt warnings, so the collector is
    // created first and sees those from the tester's own construction as well.
    WarningCollector warnings;
    QAbstractItemModelTester tester(grid.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    grid.SetData(2, {1, 5, 3, 4, 2, 6}, {1, 5, 3, 4, 2, 6}, {0.1, 0.2, 0.3});
    // The view holds its current cell as a persistent index, so the sort and the refills below
    // also have to keep such an index valid or drop it properly.
    grid.setCurrentIndex(grid.model()->index(2, 1));
    PressHeading(PointsGrid::Residual, QStringLiteral("Sort descending"));
    QObject::connect(&grid, &PointsGrid::removeObservationRequested,
                     [this](double, double) { grid.SetData(2, {1, 5, 2, 6}, {}, {}); });
    PressCell(0, 0, QStringLiteral("Remove row from adjustment"));
    grid.SetData(2, {}, {}, {});
    // Lets work queued by the fills run, so that warnings it causes are in the list before it is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(warnings.Messages().isEmpty()) << warnings.Messages().join('\n').toStdString();
}

TEST_F(PointsGridTest, PaintsTheUncoveredAreaInTheDarkPaletteColour)
{
    // Compared with the widget's own palette rather than a fixed colour, so the expectation holds
    // under whatever theme the tests run with.
    EXPECT_EQ(grid.DefaultBackground(GridCtrl::CellArea), grid.palette().color(QPalette::Dark));
    EXPECT_EQ(grid.DefaultBackground(GridCtrl::ColumnHeadings), grid.palette().color(QPalette::Dark));
}

TEST_F(PointsGridTest, KeepsAllRowsOfALargeSet)
{
    const int count = 20000;
    std::vector<double> points;
    // x falls from 20000 to 1 while y climbs in halves, so the last point is (1, 9999.5). Sorting
    // by x ascending must bring it from the last row to the first, still numbered 20000.
    for (int i = 0; i < count; ++i) {
        points.push_back(count - i);
        points.push_back(i * 0.5);
    }
    grid.SetData(1, points, {}, {});
    ASSERT_EQ(grid.RowCount(), count);
    EXPECT_EQ(grid.DisplayText(-1, count - 1), QStringLiteral("20000"));
    EXPECT_EQ(grid.DisplayText(1, count - 1), QStringLiteral("9,999.5"));
    ASSERT_TRUE(grid.SortRows(PointsGrid::ProvisionalX, true));
    EXPECT_EQ(grid.DisplayText(-1, 0), QStringLiteral("20000"));
    EXPECT_EQ(grid.DisplayText(0, 0), QStringLiteral("1.0"));
}

// Clicks the header's viewport, five pixels in from the section's left edge and halfway down. The
// section must be scrolled into view.
void ClickHeading(PointsGrid& grid, int column)
{
    QHeaderView* top = grid.horizontalHeader();
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                      QPoint(top->sectionViewportPosition(column) + 5, top->height() / 2));
}

TEST_F(PointsGridTest, AClickOnAHeadingSortsAscendingThenDescendingAndShowsIt)
{
    grid.SetData(0, {1, 5, 3, 4, 2, 6}, {}, {});
    QHeaderView* top = grid.horizontalHeader();
    // Qt uses -1 for "no section", so an unsorted grid shows no arrow on any heading.
    EXPECT_EQ(top->sortIndicatorSection(), -1);

    ClickHeading(grid, PointsGrid::ProvisionalY);
    EXPECT_EQ(RowHeadings(), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(top->sortIndicatorSection(), int(PointsGrid::ProvisionalY));
    EXPECT_EQ(top->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeading(grid, PointsGrid::ProvisionalY);
    EXPECT_EQ(RowHeadings(), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(top->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column starts ascending again; the click selects nothing.
    ClickHeading(grid, PointsGrid::ProvisionalX);
    // The x values 1, 3, 2 ascending give points 1, 3, 2. The descending order left over from the
    // y column must not carry over to this one.
    EXPECT_EQ(RowHeadings(), (QStringList{"1", "3", "2"}));
    EXPECT_TRUE(grid.SelectedPoints().empty());

    // The menu's sort shows in the indicator too, and a refill clears it
    // with the sort.
    PressHeading(PointsGrid::ProvisionalX, QStringLiteral("Sort descending"));
    EXPECT_EQ(top->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(RowHeadings(), (QStringList{"2", "3", "1"}));
    grid.SetData(0, {1, 5, 3, 4, 2, 6}, {}, {});
    EXPECT_EQ(top->sortIndicatorSection(), -1);
    EXPECT_EQ(RowHeadings(), (QStringList{"1", "2", "3"}));
}

TEST_F(PointsGridTest, SelectedRowsNameTheirPointsInInputOrderWhateverTheSort)
{
    grid.SetData(0, {1, 5, 3, 4, 2, 6, 0, 0}, {}, {});
    PressHeading(PointsGrid::ProvisionalX, QStringLiteral("Sort descending"));  // rows 2 3 1 4
    QSignalSpy changes(&grid, &PointsGrid::selectedPointsChanged);

    // A click on a row number selects its row; Ctrl adds another.
    QHeaderView* side = grid.verticalHeader();
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, QPoint(5, side->sectionViewportPosition(0) + 5));
    // Row 0 shows point 2 after the sort, hence index 1. Adding row 2, which shows point 1, gives
    // {0, 1}: the indices follow the input, not the order of clicks or rows.
    EXPECT_EQ(grid.SelectedPoints(), (std::vector<std::size_t>{1}));
    QTest::mouseClick(side->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(5, side->sectionViewportPosition(2) + 5));
    EXPECT_EQ(grid.SelectedPoints(), (std::vector<std::size_t>{0, 1}));
    // Cells of a row count once.
    grid.selectionModel()->select(grid.model()->index(2, 3), QItemSelectionModel::Select);
    EXPECT_EQ(grid.SelectedPoints(), (std::vector<std::size_t>{0, 1}));
    // One signal for each of the two clicks. The extra cell lies in a row already selected, so the
    // set of points did not change and nothing more is announced.
    EXPECT_EQ(changes.count(), 2);

    grid.SetData(0, {1, 5, 3, 4, 2, 6, 0, 0}, {}, {});
    EXPECT_TRUE(grid.SelectedPoints().empty());

    // The one empty row of an empty grid is no point.
    grid.SetData(0, {}, {}, {});
    grid.selectAll();
    EXPECT_TRUE(grid.SelectedPoints().empty());
}

TEST_F(PointsGridTest, CopiesEveryRowAtFullPrecisionWhenNothingIsSelected)
{
    // The two decimals apply to the display only. The copy must be able to restore each double, so
    // 0.1 + 0.2 comes out as 0.30000000000000004, with a dot for decimals and no group separators.
    grid.SetData(2, {0.1 + 0.2, 412345.678, 3, 4}, {0.3, 412345.6, 3.25, 4.5}, {1e-7, -2});
    EXPECT_EQ(grid.CopyText("Point", false).toStdString(),
              "Point\tProv. X\tProv. Y\tAdj. X\tAdj. Y\tResidual\n"
              "1\t0.30000000000000004\t412345.678\t0.3\t412345.6\t1e-07\n"
              "2\t3\t4\t3.25\t4.5\t-2\n");
    // After a failed fit the result columns stay empty; an empty grid
    // copies its headings only.
    grid.SetData(2, {1, 2}, {}, {});
    EXPECT_EQ(grid.CopyText("Point", false).toStdString(),
              "Point\tProv. X\tProv. Y\tAdj. X\tAdj. Y\tResidual\n1\t1\t2\t\t\t\n");
    grid.SetData(2, {}, {}, {});
    EXPECT_EQ(grid.CopyText("Point", false).toStdString(),
              "Point\tProv. X\tProv. Y\tAdj. X\tAdj. Y\tResidual\n");
}

TEST_F(PointsGridTest, CopiesTheSelectedCellsInTheOrderShown)
{
    grid.SetData(1, {1, 10, 3, 30, 2, 20}, {}, {});
    PressHeading(PointsGrid::ProvisionalX, QStringLiteral("Sort descending"));  // rows 2 3 1
    QItemSelectionModel& selection = *grid.selectionModel();
    selection.select(grid.model()->index(0, PointsGrid::ProvisionalY), QItemSelectionModel::Select);
    selection.select(grid.model()->index(2, PointsGrid::ProvisionalY), QItemSelectionModel::Select);
    // With rows 2, 3, 1 shown, the cells picked are y of point 2 and both coordinates of point 1.
    // Point 3 has no selected cell and gets no line, and the missing x of point 2 becomes an empty
    // field before the tab. No "Point" column appears because no whole row is selected.
    selection.select(grid.model()->index(2, PointsGrid::ProvisionalX), QItemSelectionModel::Select);
    // The columns named, a row per selected row, unselected cells empty.
    EXPECT_EQ(grid.CopyText("Point", false).toStdString(), "Prov. X\tProv. Y\n\t30\n1\t10\n");

    // Whole rows bring their numbers along.
    grid.clearSelection();
    // Displayed row 1 is point 3 after the sort, so the copied line starts with 3 and not with 2.
    grid.selectRow(1);
    EXPECT_EQ(grid.CopyText("Point", false).toStdString(),
              "Point\tProv. X\tProv. Y\tAdj. X\tAdj. Y\tResidual\n3\t2\t20\t\t\t\n");
}

TEST_F(PointsGridTest, ShowsStandardizedResidualsAndMarksTheFlaggedPoints)
{
    grid.SetData(2, {1, 1, 2, 2, 3, 3}, {1, 1.1, 2, 2.1, 3, 3.1}, {0.1, -0.5, 0.2});
    // The flagged list holds zero-based point indices, so {1} marks the point headed "2". The
    // third value is not a number, as can happen for a point without a usable statistic.
    grid.SetStandardizedResiduals(2, ShareValues({0.5, -4.25, std::nan("")}), {1});
    ASSERT_EQ(grid.ColumnCount(), 6);
    EXPECT_EQ(grid.DisplayText(PointsGrid::StandardizedResidual, -1), "Std. residual");
    EXPECT_EQ(grid.DisplayText(PointsGrid::StandardizedResidual, 0), "0.50");
    EXPECT_EQ(grid.DisplayText(PointsGrid::StandardizedResidual, 1), "-4.25");
    // An invalid variant means the model leaves the background to the view, so a valid one is
    // enough to recognise a marked row.
    const auto marked = [this](int row) {
        return grid.model()->data(grid.model()->index(row, 0), Qt::BackgroundRole).isValid();
    };
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(2));
    EXPECT_TRUE(grid.model()->headerData(1, Qt::Vertical, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(grid.model()->data(grid.model()->index(1, 5), Qt::ToolTipRole).toString().isEmpty());
    // Its heading, wider than its numbers, is not cut off: the column is as
    // wide as the heading's text in the heading's font and margins.
    {
        QHeaderView* heading = grid.horizontalHeader();
        QFont font = heading->font();
        // The model may supply its own font for a heading, which then takes the place of the
        // header's font; measuring with the wrong one would compare against the wrong width.
        const QVariant headingFont =
            grid.model()->headerData(PointsGrid::StandardizedResidual, Qt::Horizontal, Qt::FontRole);
        if (headingFont.isValid())
            font = headingFont.value<QFont>();
        const int text = QFontMetrics(font).horizontalAdvance(QStringLiteral("Std. residual"));
        EXPECT_GT(heading->sectionSize(PointsGrid::StandardizedResidual), text);
    }

    // The mark travels with its row; the new column sorts like the others.
    PressHeading(PointsGrid::StandardizedResidual, QStringLiteral("Sort ascending"));
    EXPECT_EQ(offered, (QStringList{"Sort ascending", "Sort descending"}));
    // The flagged row is looked up by its number instead of being assumed, so the test does not
    // depend on where the sort places the value that is not a number.
    const QStringList order = RowHeadings();
    const int flaggedRow = int(order.indexOf("2"));
    ASSERT_GE(flaggedRow, 0);
    EXPECT_TRUE(marked(flaggedRow));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(marked(row), row == flaggedRow) << row;

    // New data forgets the column and the marks until they are given again.
    grid.SetData(2, {1, 1, 2, 2, 3, 3}, {}, {});
    EXPECT_EQ(grid.ColumnCount(), 5);
    EXPECT_FALSE(marked(1));
    // After a failed fit of the orthogonal method the column is there, empty.
    grid.SetStandardizedResiduals(2, ShareValues({}), {});
    // An empty list still adds the sixth column, unlike not calling the setter at all, which
    // leaves five.
    EXPECT_EQ(grid.ColumnCount(), 6);
    EXPECT_EQ(grid.DisplayText(PointsGrid::StandardizedResidual, 0), "");
    EXPECT_FALSE(marked(1));
}

TEST_F(PointsGridTest, ShowsReliabilityFiguresAndTintsTheWeakPoints)
{
    grid.SetData(2, {1, 1, 2, 2, 3, 3}, {1, 1.1, 2, 2.1, 3, 3.1}, {0.1, -0.5, 0.2});
    grid.SetStandardizedResiduals(2, ShareValues({0.5, -4.25, 1.5}), {1});
    // Point 2 is both flagged and weak while point 3 is weak only, so the two marks can be
    // compared and their precedence checked.
    grid.SetReliability(2, ShareValues({2.78, 7.57, 2.43}), ShareValues({3.71, 14.57, 2.55}), {1, 2});
    ASSERT_EQ(grid.ColumnCount(), 8);
    EXPECT_EQ(grid.DisplayText(PointsGrid::MinimalDetectableBias, -1), "MDB");
    EXPECT_EQ(grid.DisplayText(PointsGrid::BiasToNoise, -1), "Bias/noise");
    EXPECT_EQ(grid.DisplayText(PointsGrid::MinimalDetectableBias, 1), "7.57");
    EXPECT_EQ(grid.DisplayText(PointsGrid::BiasToNoise, 2), "2.55");
    const auto background = [this](int row, int column) {
        return grid.model()->data(grid.model()->index(row, column), Qt::BackgroundRole).value<QColor>();
    };
    const auto tip = [this](int row, int column) {
        return grid.model()->data(grid.model()->index(row, column), Qt::ToolTipRole).toString();
    };
    // Point 3 is weak but not flagged: its reliability cells are tinted
    // with their own tip, its coordinates are not; point 2 is flagged,
    // which its magenta row says first.
    EXPECT_TRUE(background(2, PointsGrid::MinimalDetectableBias).isValid());
    EXPECT_TRUE(background(2, PointsGrid::StandardizedResidual).isValid());
    EXPECT_FALSE(background(2, PointsGrid::ProvisionalX).isValid());
    EXPECT_FALSE(background(0, PointsGrid::MinimalDetectableBias).isValid());
    EXPECT_TRUE(tip(2, PointsGrid::BiasToNoise).contains("redundancy number is below 0.1")) << tip(2, 7).toStdString();
    EXPECT_NE(background(2, PointsGrid::MinimalDetectableBias), background(1, PointsGrid::MinimalDetectableBias));
    EXPECT_TRUE(tip(1, PointsGrid::MinimalDetectableBias).contains("outlier test"));

    // The tint travels with its row.
    PressHeading(PointsGrid::MinimalDetectableBias, QStringLiteral("Sort descending"));
    const QStringList order = RowHeadings();
    // Bias values of 7.57, 2.78 and 2.43 give this order. Point 3 stays in row 2, but weak point 2
    // has left row 1 to point 1, so a tint tied to positions would show up there.
    EXPECT_EQ(order, (QStringList{"2", "1", "3"}));
    EXPECT_TRUE(background(2, PointsGrid::MinimalDetectableBias).isValid());
    EXPECT_FALSE(background(1, PointsGrid::MinimalDetectableBias).isValid());

    // New data forgets the columns and the tint.
    grid.SetData(2, {1, 1, 2, 2, 3, 3}, {}, {});
    EXPECT_EQ(grid.ColumnCount(), 5);
    // Brings back one column that was tinted before, without new reliability figures: the old list
    // of weak points must not colour it again.
    grid.SetStandardizedResiduals(2, ShareValues({}), {});
    EXPECT_FALSE(background(2, PointsGrid::StandardizedResidual).isValid());
}

TEST_F(PointsGridTest, GreysTheRejectedPointsAndTheirMarkTravelsWithTheRow)
{
    grid.SetData(2, {1, 1, 2, 5, 3, 3}, {1, 1.1, 2, 2.1, 3, 3.1}, {0.1, -2.9, 0.2});
    grid.SetRejected({1, 7});  // a row past the points is ignored
    // Rejection is shown through the text colour, so this reads the foreground role; the
    // background must stay unset, which keeps these rows distinct from flagged ones.
    const auto greyed = [this](int row) {
        return grid.model()->data(grid.model()->index(row, 2), Qt::ForegroundRole).isValid();
    };
    EXPECT_FALSE(greyed(0));
    EXPECT_TRUE(greyed(1));
    EXPECT_FALSE(greyed(2));
    EXPECT_TRUE(grid.model()->headerData(1, Qt::Vertical, Qt::ForegroundRole).isValid());
    EXPECT_TRUE(grid.model()->data(grid.model()->index(1, 0), Qt::ToolTipRole).toString().contains("Rejected"));
    EXPECT_FALSE(grid.model()->data(grid.model()->index(1, 0), Qt::BackgroundRole).isValid());

    // The y values 1, 5, 3 in descending order move point 2 from row 1 to row 0, so grey left at
    // the old position would be noticed.
    PressHeading(PointsGrid::ProvisionalY, QStringLiteral("Sort descending"));
    const int rejectedRow = int(RowHeadings().indexOf("2"));
    ASSERT_EQ(rejectedRow, 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(greyed(row), row == rejectedRow) << row;

    grid.SetData(2, {1, 1, 2, 5, 3, 3}, {}, {});
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(greyed(row)) << row;
}

} // namespace
