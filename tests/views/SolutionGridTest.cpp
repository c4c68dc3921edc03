/*
 * Feeds solutions to a shown SolutionGrid through SetData and checks the texts, alignments, widths
 * and copied text that come back. The fixture gives each test a fresh grid, and two parameterised
 * suites derive from it to run one test body over a table of figures and one of values. Column -1
 * addresses the row labels and row -1 the headings, so DisplayText reads labels, headings and
 * values alike. The expected texts rely on the English (United States) default locale set in main,
 * except where a LocaleScope replaces it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include <QHeaderView>

#include <vector>

#include "tests/views/ViewsTestSupport.h"
#include "views/SolutionGrid.h"

namespace {

class SolutionGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(300, 200);
        grid.Attach();
        grid.show();
        // Delivers the pending show and layout events, so that the widths read by the tests are
        // those of a grid already laid out.
        QApplication::processEvents();
    }

    // Label and value of every row.
    std::vector<QStringList> Shown() const
    {
        std::vector<QStringList> rows;
        for (int row = 0; row < grid.RowCount(); ++row)
            rows.push_back({grid.DisplayText(-1, row), grid.DisplayText(0, row)});
        return rows;
    }

    SolutionGrid grid;
};

// One row labelled 1 without a value: the grid's state before the first solution and again after a
// fit that gave none.
const std::vector<QStringList> kEmpty{{"1", ""}};

TEST_F(SolutionGridTest, StartsWithOneEmptyRowUnderItsHeading)
{
    EXPECT_EQ(grid.ColumnCount(), 1);
    EXPECT_EQ(grid.DisplayText(0, -1), QStringLiteral("Solution"));
    EXPECT_EQ(Shown(), kEmpty);
    EXPECT_GE(grid.verticalHeader()->width(), SolutionGrid::kLabelWidth);
    EXPECT_EQ(grid.columnWidth(0), 75);
    EXPECT_FALSE(grid.ContextMenuEnabled());
}

// The expected rows pair label and value as Shown() returns them, and the name also becomes the
// suffix of the test's name.
struct FigureCase {
    const char* name;
    FitShape figure;
    std::vector<double> solution;
    std::vector<QStringList> expected;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }

class SolutionGridFigures : public SolutionGridTest,
                            public ::testing::WithParamInterface<FigureCase> {};

TEST_P(SolutionGridFigures, LabelsOneRowPerParameter)
{
    const FigureCase& c = GetParam();
    grid.SetData(c.figure, 2, c.solution);
    EXPECT_EQ(Shown(), c.expected);
    for (int row = 0; row < grid.RowCount(); ++row) {
        EXPECT_EQ(grid.Cell(-1, row).alignment, CellAlignment::Left);
        // The empty row of a failed fit has no number to align, so right alignment is asked of
        // number cells only.
        if (grid.Cell(0, row).type == CellType::Number) {
            EXPECT_EQ(grid.Cell(0, row).alignment, CellAlignment::Right);
        }
    }
}

// The figure sets the rows once there is at least one value: a circle given {1} keeps its three
// labels with two values blank, while {} falls back to the single numbered row. FitShape(7) is no
// known figure and leaves no row at all. The lambda's names must be unique and free of spaces,
// since GoogleTest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolutionGridFigures,
    ::testing::Values(
        FigureCase{"Line", Line, {0.5, -3}, {{"Line gradient", "0.50"}, {"Y-intercept", "-3.00"}}},
        FigureCase{"Circle", Circle, {1, 2, 3},
                   {{"Centre X", "1.00"}, {"Centre Y", "2.00"}, {"Circle radius", "3.00"}}},
        FigureCase{"Ellipse", Ellipse, {1, 2, 5, 3, 0.25},
                   {{"Centre X", "1.00"},
                    {"Centre Y", "2.00"},
                    {"Major axis", "5.00"},
                    {"Minor axis", "3.00"},
                    {"Ellipse rotation (radians)", "0.25"}}},
        FigureCase{"FailedLine", Line, {}, kEmpty},
        FigureCase{"FailedEllipse", Ellipse, {}, kEmpty},
        FigureCase{"ShortSolutionLeavesValuesEmpty", Circle, {1},
                   {{"Centre X", "1.00"}, {"Centre Y", ""}, {"Circle radius", ""}}},
        FigureCase{"UnknownFigureHasNoRows", FitShape(7), {1, 2}, {}}),
    [](const ::testing::TestParamInfo<FigureCase>& info) { return info.param.name; });

TEST_F(SolutionGridTest, FollowsTheFigureFromEllipseBackToCircle)
{
    // Measured before the ellipse with its longer labels arrives; the width must be the same after
    // both changes of figure, so that the values do not shift sideways.
    const int labelWidth = grid.verticalHeader()->width();
    grid.SetData(Ellipse, 6, {1, 2, 5, 3, 0.25});
    ASSERT_EQ(grid.RowCount(), 5);
    grid.SetData(Circle, 6, {1, 2, 3});
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.DisplayText(-1, 2), QStringLiteral("Circle radius"));
    EXPECT_EQ(grid.verticalHeader()->width(), labelWidth);
}

struct ValueCase {
    const char* name;
    int decimals;
    double value;
    const char* english;
    const char* german;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class SolutionGridValues : public SolutionGridTest,
                           public ::testing::WithParamInterface<ValueCase> {};

TEST_P(SolutionGridValues, ShowsTheValueInTheUsersLocale)
{
    const ValueCase& c = GetParam();
    // The value stands in for the radius behind two zeros, which puts it in row 2.
    grid.SetData(Circle, c.decimals, {0, 0, c.value});
    EXPECT_EQ(grid.DisplayText(0, 2), QString::fromUtf8(c.english));
    // No SetData follows the change of locale, so the German text appears only if the cell is
    // formatted when it is read, not when it is stored.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(grid.DisplayText(0, 2), QString::fromUtf8(c.german));
    // Rounding and separators touch the text alone: 12345.6789 reads "12,345.68" but comes back
    // from Number unchanged.
    EXPECT_EQ(grid.Number(0, 2), c.value);
}

// 2.5 is an exact tie in binary and goes to the even neighbour, 2. A request for 40 decimals is
// held to a smaller limit instead of filling the cell with zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolutionGridValues,
    ::testing::Values(ValueCase{"ThreeDecimals", 3, 2.0, "2.000", "2,000"},
                      ValueCase{"Thousands", 2, 12345.6789, "12,345.68", "12.345,68"},
                      ValueCase{"NoDecimals", 0, 2.5, "2", "2"},
                      ValueCase{"ClampedDecimals", 40, 0.25, "0.25000000000000000",
                                "0,25000000000000000"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST_F(SolutionGridTest, WidensTheLabelColumnForALargeFont)
{
    QFont font = grid.font();
    font.setPointSize(6);
    grid.setFont(font);
    // A small font needs less than kLabelWidth, which therefore acts as the lower bound.
    EXPECT_EQ(grid.verticalHeader()->width(), SolutionGrid::kLabelWidth);

    font.setPointSize(16);
    grid.setFont(font);
    // Taken from the header after the font change, since the labels are drawn in its font. No
    // ellipse is loaded, yet its longest label must already fit, which keeps the width independent
    // of the figure.
    const QFontMetrics metrics(grid.verticalHeader()->font());
    EXPECT_GT(grid.verticalHeader()->width(),
              metrics.horizontalAdvance(QStringLiteral("Ellipse rotation (radians)")));
}

TEST_F(SolutionGridTest, PaintsTheUncoveredAreaInTheDarkPaletteColour)
{
    const QColor dark = grid.palette().color(QPalette::Dark);
    for (int section : {1, 2, 3, 4, 7})
        EXPECT_EQ(grid.DefaultBackground(section), dark) << "section " << section;
}

TEST_F(SolutionGridTest, CopiesTheNamesAndValuesOfAllOrTheSelectedRows)
{
    // 0.1 + 0.2 is not exactly 0.3 as a double. With three decimals the cell rounds that away, but
    // the copy must carry every digit needed to read the same double back, without thousands
    // separators or padding zeros.
    grid.SetData(Circle, 3, {0.1 + 0.2, -5, 12345.6789});
    EXPECT_EQ(grid.CopyText("Unknown", true).toStdString(),
              "Unknown\tSolution\nCentre X\t0.30000000000000004\nCentre Y\t-5\nCircle radius\t12345.6789\n");
    // With no row selected all rows are copied; the selection then narrows the copy to its own
    // row, still under the headings.
    grid.selectRow(2);
    EXPECT_EQ(grid.CopyText("Unknown", true).toStdString(), "Unknown\tSolution\nCircle radius\t12345.6789\n");
    // No solution: the headings only.
    grid.SetData(Circle, 3, {});
    EXPECT_EQ(grid.CopyText("Unknown", true).toStdString(), "Unknown\tSolution\n");
}

TEST_F(SolutionGridTest, ShowsTheStandardDeviationsBesideTheOrthogonalSolution)
{
    grid.SetData(Circle, 3, {1, 2, 3}, {0.0125, 0.5, 0.25});
    ASSERT_EQ(grid.ColumnCount(), 2);
    EXPECT_EQ(grid.DisplayText(0, -1), QStringLiteral("Solution"));
    EXPECT_EQ(grid.DisplayText(1, -1), QStringLiteral("Std. dev."));
    EXPECT_EQ(grid.DisplayText(-1, 2), QStringLiteral("Circle radius"));
    EXPECT_EQ(grid.DisplayText(0, 2), QStringLiteral("3.000"));
    // The double nearest to 0.0125 lies slightly above it, so this is no tie and rounds up to
    // 0.013.
    EXPECT_EQ(grid.DisplayText(1, 0), QStringLiteral("0.013"));
    EXPECT_EQ(grid.DisplayText(1, 2), QStringLiteral("0.250"));
    EXPECT_EQ(grid.Cell(1, 0).alignment, CellAlignment::Right);

    // A failed adjustment keeps the column, empty.
    grid.SetData(Circle, 3, {}, {});
    EXPECT_EQ(grid.ColumnCount(), 2);
    EXPECT_EQ(Shown(), kEmpty);
    EXPECT_EQ(grid.DisplayText(1, 0), QString());

    // The condition method's grid is the one it always was.
    grid.SetData(Circle, 3, {1, 2, 3});
    // Leaving out the deviations removes the column, whereas passing an empty vector, as above,
    // keeps it.
    EXPECT_EQ(grid.ColumnCount(), 1);
}

TEST_F(SolutionGridTest, LeavesTheGradientOfALineRunningNorthSouthEmpty)
{
    // Such a line has no gradient and no intercept: not "nan", nothing.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // The vectors hold two values, though neither is a number, so both labelled rows stay, unlike
    // after a failed fit with its empty vector.
    grid.SetData(Line, 3, {none, none}, {none, none});
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.DisplayText(-1, 0), QStringLiteral("Line gradient"));
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(grid.DisplayText(column, row), QString()) << column << row;
    // One value that is a number is still shown.
    grid.SetData(Line, 3, {none, 2.5});
    EXPECT_EQ(grid.DisplayText(0, 0), QString());
    EXPECT_EQ(grid.DisplayText(0, 1), QStringLiteral("2.500"));
}

} // namespace
