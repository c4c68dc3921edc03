/*
 * Tests GridModel on its own, without a view: reading and writing cells, sorting, resizing, text
 * storage, change signals and whole-column writes. Index -1 addresses headings throughout, and row
 * headings numbered in written order serve as tags that show where each row went after a sort. The
 * whole-column tests build one table cell by cell and again by columns, then require equal dumps
 * after the same steps. Two tests attach Qt's model tester before any change, so that breaches of
 * the model protocol show up as collected warnings.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <limits>
#include <vector>

#include "tests/views/ViewsTestSupport.h"
#include "views/GridModel.h"

namespace {

// A column of numbers (NaN for a blank cell), one row per value, with the
// row's written position as its row heading.
void FillColumn(GridModel& model, const std::vector<double>& values)
{
    model.SetColumns(1);
    // The size has to be set before the writes, since writes outside the table are ignored.
    model.SetRows(int(values.size()));
    for (int row = 0; row < int(values.size()); ++row) {
        model.SetText(-1, row, QString::number(row + 1), CellAlignment::Centre);
        // A NaN is stored here as a number, not as an empty cell; tests that need a real blank
        // overwrite it afterwards.
        model.SetNumber(0, row, values[std::size_t(row)], 2, CellAlignment::Right);
    }
}

// Reads the row tags from top to bottom. After sorting 3, 1, 2 ascending it returns {2, 3, 1}, the
// written positions of the rows now shown. A heading that is not a number would read as 0.
std::vector<int> RowHeadings(const GridModel& model)
{
    std::vector<int> headings;
    for (int row = 0; row < model.Rows(); ++row)
        headings.push_back(model.DisplayText(-1, row).toInt());
    return headings;
}

TEST(GridModel, PassesTheModelTesterThroughEveryKindOfChange)
{
    WarningCollector warnings;
    GridModel model;
    // Attached while the model is still empty, so that the very first insertions are checked too.
    // In warning mode a breach is logged instead of aborting, and the collector turns it into a
    // test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    model.SetColumns(3);
    model.SetRows(4);
    for (int row = 0; row < 4; ++row) {
        // Gives 4, 3, 2, 1, so the ascending sort reverses every row and has real work to
        // announce.
        model.SetNumber(0, row, 4.0 - row, 1, CellAlignment::Right);
        model.SetText(1, row, QStringLiteral("t%1").arg(row), CellAlignment::Left);
    }
    model.SetText(0, -1, u"A", CellAlignment::Left);
    model.Flush();
    // A live persistent index forces the sorts and resizes to keep it up to date; column 1 still
    // exists after the later cut to two columns.
    QPersistentModelIndex kept = model.index(3, 1);
    EXPECT_TRUE(model.SortRows(0, true));
    EXPECT_TRUE(model.SortRows(1, false));
    model.SetRows(6);
    model.SetColumns(2);
    model.ResetCells();
    model.Flush();
    // Goes down to an empty table and grows rows again with no columns, the edge cases of the
    // insert and remove signals.
    model.SetRows(0);
    model.SetColumns(0);
    model.SetRows(2);

    EXPECT_TRUE(warnings.Messages().isEmpty()) << warnings.Messages().join('\n').toStdString();
}

TEST(GridModel, ReadsOutsideTheTableAsEmptyAndIgnoresWritesThere)
{
    GridModel model;
    model.SetColumns(2);
    model.SetRows(2);
    // Both upper bounds are one past the end of a 2 by 2 table. The lower ones are -2, because -1
    // is a valid index for headings.
    const int outside[][2] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}, {5, 5}};
    for (const auto& cell : outside) {
        model.SetNumber(cell[0], cell[1], 1.0, 2, CellAlignment::Right);
        EXPECT_EQ(model.Cell(cell[0], cell[1]).type, CellType::Empty);
        EXPECT_FALSE(model.Number(cell[0], cell[1]).has_value());
    }
    // Confirms that none of the stray writes ended up in the first cell.
    EXPECT_EQ(model.index(0, 0).data(), QVariant(QString()));
}

TEST(GridModel, ReadsNumbersOnlyFromNumberCells)
{
    GridModel model;
    model.SetColumns(3);
    model.SetRows(1);
    model.SetNumber(0, 0, 0.1234567890123, 2, CellAlignment::Right);
    model.SetText(1, 0, u"12.5", CellAlignment::Left);

    // The decimals affect only the display: the full value is kept although the text reads 0.12.
    EXPECT_EQ(model.Number(0, 0), 0.1234567890123);
    EXPECT_EQ(model.DisplayText(0, 0), QStringLiteral("0.12"));
    // Text that looks like a number is not parsed, and a cell never written has no number either.
    EXPECT_FALSE(model.Number(1, 0).has_value());
    EXPECT_FALSE(model.Number(2, 0).has_value());
}

TEST(GridModel, ClampsStoredDecimals)
{
    GridModel model;
    model.SetColumns(1);
    model.SetRows(1);
    model.SetNumber(0, 0, 0.1, 99, CellAlignment::Right);
    // The request for 99 decimals is cut to 17. At that precision 0.1 shows the rounding of its
    // binary value, hence the final 1.
    EXPECT_EQ(model.DisplayText(0, 0), QStringLiteral("0.10000000000000001"));
    EXPECT_EQ(model.Cell(0, 0).decimals, 17);
}

TEST(GridModel, ShowsNumbersAndAlignmentThroughTheItemRoles)
{
    GridModel model;
    model.SetColumns(1);
    model.SetRows(1);
    model.SetNumber(0, 0, -2.5, 3, CellAlignment::Right);
    model.SetText(0, -1, u"Value", CellAlignment::Centre);
    model.SetText(-1, 0, u"first", CellAlignment::Left);

    const QModelIndex cell = model.index(0, 0);
    // The display role gives formatted text, while NumberRole gives the raw value, so -2.5 with
    // three decimals reads "-2.500" in one and -2.5 in the other.
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QStringLiteral("-2.500"));
    EXPECT_EQ(cell.data(GridModel::NumberRole).toDouble(), -2.5);
    EXPECT_EQ(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Value"));
    // The cell alignment sets only the horizontal part; vertical centring is added to it.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("first"));
    EXPECT_FALSE(model.flags(cell).testFlag(Qt::ItemIsEditable));
}

struct SortCase {
    const char* name;
    std::vector<double> values;   // NaN marks a blank cell
    bool ascending;
    std::vector<int> expected;    // row headings from top to bottom
};

// Listed under its name rather than as raw bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class GridModelSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(GridModelSort, MovesWholeRowsAndKeepsTiesInInputOrder)
{
    const SortCase& c = GetParam();
    GridModel model;
    FillColumn(model, c.values);
    // Replaces the NaN numbers by empty text. This matters because a NaN number sorts after the
    // numbers in ascending order, whereas a blank sorts before them.
    for (int row = 0; row < model.Rows(); ++row)
        if (std::isnan(c.values[std::size_t(row)]))
            model.SetText(0, row, QStringView(), CellAlignment::Right);

    ASSERT_TRUE(model.SortRows(0, c.ascending));
    EXPECT_EQ(RowHeadings(model), c.expected);
    // Each row's value travelled with its heading.
    for (int row = 0; row < model.Rows(); ++row) {
        // A heading is a written position counted from 1, hence the - 1. For input {3, 1, 2}
        // ascending, row 0 has heading 2, so its value must be values[1] = 1.
        const double value = c.values[std::size_t(c.expected[std::size_t(row)] - 1)];
        if (std::isnan(value))
            EXPECT_FALSE(model.Number(0, row).has_value());
        else
            EXPECT_EQ(model.Number(0, row), value);
    }
}

const double kBlank = std::numeric_limits<double>::quiet_NaN();

// Descending is not the reverse of ascending, since ties keep input order both ways: {2, 1, 2, 1}
// gives {2, 4, 1, 3} ascending and {1, 3, 2, 4} descending. In the last case, comparing as text
// would put 10.00 and 100.00 before 9.00 and give {1, 3, 2} instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridModelSort,
    ::testing::Values(
        SortCase{"Ascending", {3, 1, 2}, true, {2, 3, 1}},
        SortCase{"Descending", {1, 3, 2}, false, {2, 3, 1}},
        SortCase{"TiesAscending", {2, 1, 2, 1}, true, {2, 4, 1, 3}},
        SortCase{"TiesDescending", {2, 1, 2, 1}, false, {1, 3, 2, 4}},
        SortCase{"Negative", {-1, -10, 5, 0}, true, {2, 1, 4, 3}},
        SortCase{"BlanksFirstAscending", {2, kBlank, 1}, true, {2, 3, 1}},
        SortCase{"BlanksLastDescending", {2, kBlank, 1}, false, {1, 3, 2}},
        SortCase{"AllBlankKeepsOrder", {kBlank, kBlank, kBlank}, true, {1, 2, 3}},
        SortCase{"NumbersNotTheirText", {10, 9, 100}, true, {2, 1, 3}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

// Small inputs come out stable from almost any sort; this one needs the
// guarantee.
TEST(GridModelSort, KeepsInputOrderAmongManyTies)
{
    // Both directions are needed: a descending order made by reversing an ascending result would
    // turn the ties round.
    for (const bool ascending : {true, false}) {
        std::vector<double> values;
        // The values cycle through 0, 2, 4, 1, 3, so each occurs 60 times, spread evenly over the
        // 300 rows.
        for (int i = 0; i < 300; ++i)
            values.push_back((i * 7) % 5);
        GridModel model;
        FillColumn(model, values);
        ASSERT_TRUE(model.SortRows(0, ascending));
        for (int row = 1; row < model.Rows(); ++row) {
            // Every cell of this column holds a number, so the optional can be dereferenced
            // without a check.
            const double previous = *model.Number(0, row - 1);
            const double current = *model.Number(0, row);
            ASSERT_TRUE(ascending ? previous <= current : previous >= current) << "row " << row;
            if (previous == current) {
                // Among equal values the headings must rise strictly from row to row in either
                // direction.
                ASSERT_LT(model.DisplayText(-1, row - 1).toInt(), model.DisplayText(-1, row).toInt())
                    << "row " << row << (ascending ? " ascending" : " descending");
            }
        }
    }
}

TEST(GridModelSort, OrdersNaNAfterEveryNumber)
{
    GridModel model;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaNs stay in as numbers here. They go last, and as ties among themselves they keep their
    // order 1, 3.
    FillColumn(model, {nan, 2, nan, 1});
    ASSERT_TRUE(model.SortRows(0, true));
    EXPECT_EQ(RowHeadings(model), (std::vector<int>{4, 2, 1, 3}));
}

TEST(GridModelSort, ComparesTextColumnsAsStrings)
{
    GridModel model;
    model.SetColumns(1);
    model.SetRows(4);
    const char16_t* texts[] = {u"b", u"B", u"", u"ab"};
    for (int row = 0; row < 4; ++row) {
        model.SetText(-1, row, QString::number(row + 1), CellAlignment::Centre);
        model.SetText(0, row, texts[row], CellAlignment::Left);
    }
    ASSERT_TRUE(model.SortRows(0, true));
    // Order follows character codes with no case folding or locale: empty, then "B", "ab" and "b".
    EXPECT_EQ(RowHeadings(model), (std::vector<int>{3, 2, 4, 1}));
}

TEST(GridModelSort, ComparesNumbersByTheirTextWhenTheColumnAlsoHoldsText)
{
    GridModel model;
    FillColumn(model, {10, 9});
    // Growing keeps the two numbers already written; the new third row then receives text.
    model.SetRows(3);
    model.SetText(-1, 2, u"3", CellAlignment::Centre);
    // One text cell is enough to switch the whole column to string comparison. By value, 5, 9, 10
    // would give {3, 2, 1}.
    model.SetText(0, 2, u"5", CellAlignment::Left);
    ASSERT_TRUE(model.SortRows(0, true));
    // "10.00" < "5" < "9.00" as strings.
    EXPECT_EQ(RowHeadings(model), (std::vector<int>{1, 3, 2}));
}

TEST(GridModelSort, TiesFollowInputOrderEvenAfterAnEarlierSort)
{
    GridModel model;
    model.SetColumns(2);
    model.SetRows(4);
    const double first[] = {1, 1, 2, 2};
    const double second[] = {4, 3, 2, 1};
    for (int row = 0; row < 4; ++row) {
        model.SetText(-1, row, QString::number(row + 1), CellAlignment::Centre);
        model.SetNumber(0, row, first[row], 0, CellAlignment::Right);
        model.SetNumber(1, row, second[row], 0, CellAlignment::Right);
    }
    // Leaves the rows shown as 4, 3, 2, 1.
    ASSERT_TRUE(model.SortRows(1, true));
    ASSERT_TRUE(model.SortRows(0, true));
    // Ties go back to written order, not to the order shown before the sort. A stable sort of the
    // shown rows would have given {2, 1, 4, 3}.
    EXPECT_EQ(RowHeadings(model), (std::vector<int>{1, 2, 3, 4}));
}

TEST(GridModelSort, RefusesAColumnThatDoesNotExist)
{
    GridModel model;
    FillColumn(model, {2, 1});
    EXPECT_FALSE(model.SortRows(1, true));
    // The heading column can be read and written at -1 but is not a valid sort key. A refused sort
    // leaves the rows where they were.
    EXPECT_FALSE(model.SortRows(-1, true));
    EXPECT_EQ(RowHeadings(model), (std::vector<int>{1, 2}));
}

TEST(GridModelSort, PersistentIndexesFollowTheirRow)
{
    GridModel model;
    FillColumn(model, {3, 1, 2});
    const QPersistentModelIndex first(model.index(0, 0));
    ASSERT_TRUE(model.SortRows(0, true));
    // The index was taken on the row holding 3, the largest value, so it has to move from row 0 to
    // row 2.
    EXPECT_EQ(first.row(), 2);
    EXPECT_EQ(first.data(GridModel::NumberRole).toDouble(), 3.0);
}

TEST(GridModelSort, ResetCellsRestoresWrittenOrderAndKeepsColumnHeadings)
{
    GridModel model;
    FillColumn(model, {3, 1, 2});
    model.SetText(0, -1, u"Heading", CellAlignment::Left);
    ASSERT_TRUE(model.SortRows(0, true));
    model.ResetCells();
    EXPECT_EQ(model.DisplayText(0, -1), QStringLiteral("Heading"));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model.Cell(0, row).type, CellType::Empty);
        // A reset empties the row headings as well as the cells, so they are written afresh before
        // being read back; only column headings stay.
        EXPECT_EQ(model.Cell(-1, row).type, CellType::Empty);
        model.SetText(-1, row, QString::number(row + 1), CellAlignment::Centre);
    }
    EXPECT_EQ(RowHeadings(model), (std::vector<int>{1, 2, 3}));
}

TEST(GridModelLayout, ResizingASortedTableKeepsTheRowsAsShown)
{
    GridModel model;
    FillColumn(model, {3, 1, 2});
    ASSERT_TRUE(model.SortRows(0, true));
    // After the sort the headings read 2, 3, 1. The row cut off is the last one shown, heading 1,
    // and not the last one written.
    model.SetRows(2);
    EXPECT_EQ(RowHeadings(model), (std::vector<int>{2, 3}));
    model.SetRows(3);
    // Growing again adds an empty row; the 3 that was cut off must not reappear.
    EXPECT_EQ(model.Cell(0, 2).type, CellType::Empty);
    EXPECT_EQ(model.Number(0, 1), 2.0);
}

TEST(GridModelLayout, ChangingTheColumnsKeepsTheCellsThatRemain)
{
    GridModel model;
    model.SetColumns(3);
    model.SetRows(2);
    model.SetText(2, -1, u"C", CellAlignment::Left);
    model.SetText(0, -1, u"A", CellAlignment::Left);
    model.SetText(-1, 1, u"row two", CellAlignment::Left);
    model.SetNumber(0, 1, 7.0, 1, CellAlignment::Right);
    model.SetText(2, 1, u"gone", CellAlignment::Left);

    // Cutting to two columns discards column 2 with its heading, so growing to four must bring it
    // back blank. What lies in columns 0 and 1 and in the row headings stays.
    model.SetColumns(2);
    model.SetColumns(4);
    EXPECT_EQ(model.DisplayText(0, -1), QStringLiteral("A"));
    EXPECT_EQ(model.DisplayText(-1, 1), QStringLiteral("row two"));
    EXPECT_EQ(model.Number(0, 1), 7.0);
    EXPECT_EQ(model.Cell(2, 1).type, CellType::Empty);
    EXPECT_EQ(model.Cell(2, -1).type, CellType::Empty);
}

// The texts share one pool that is reused and compacted; every text must
// survive that intact.
TEST(GridModelLayout, TextsSurviveRewritesShrinkingAndCompaction)
{
    GridModel model;
    model.SetColumns(2);
    model.SetRows(500);
    auto textFor = [](int row, int round) {
        // Gives 1 to 7 repeats. The count changes for every cell from round to round, so rewrites
        // both lengthen and shorten the stored text.
        return QStringLiteral("row %1 round %2 ").arg(row).arg(round).repeated(1 + (row + round) % 7);
    };
    // Makes 20,000 writes to 500 cells, alternating between the columns by row; only the texts of
    // round 39 remain to be checked.
    for (int round = 0; round < 40; ++round)
        for (int row = 0; row < 500; ++row)
            model.SetText(row % 2, row, textFor(row, round), CellAlignment::Left);
    model.SetRows(300);
    // Overwrites a long text with a short one after the shrink. The loop below starts at row 1
    // because this cell no longer holds its round 39 text.
    model.SetText(0, 0, u"short", CellAlignment::Left);
    for (int row = 1; row < 300; ++row)
        ASSERT_EQ(model.DisplayText(row % 2, row), textFor(row, 39)) << "row " << row;
    EXPECT_EQ(model.DisplayText(0, 0), QStringLiteral("short"));
}

TEST(GridModelLayout, AnnouncesBatchedWritesOnFlush)
{
    GridModel model;
    model.SetColumns(2);
    model.SetRows(3);
    // Clears what the set-up left pending, so that the counter below starts clean.
    model.Flush();
    int changes = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         // Each announcement must span the whole 3 by 2 table, even the last one,
                         // which follows a write to a single cell.
                         ++changes;
                         EXPECT_EQ(from, model.index(0, 0));
                         EXPECT_EQ(to, model.index(2, 1));
                     });
    model.SetNumber(1, 2, 1.0, 1, CellAlignment::Right);
    model.SetNumber(0, 0, 1.0, 1, CellAlignment::Right);
    // Writes alone emit nothing; both are covered by the one signal that Flush sends.
    EXPECT_EQ(changes, 0);
    model.Flush();
    EXPECT_EQ(changes, 1);
    // With nothing written since, a second flush must stay silent.
    model.Flush();
    EXPECT_EQ(changes, 1);

    // A write the caller never flushes is announced on the event loop.
    model.SetNumber(0, 1, 2.0, 1, CellAlignment::Right);
    // Without a Flush call the announcement waits in the event queue, so it arrives only once
    // events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 2);
}

// Whole columns (numbers read from a shared array, one cell repeated, row
// numbers) must behave exactly as the cells they stand for, through every
// change a grid goes through. Each case builds the same table both ways,
// applies the same steps and compares every cell.
struct ColumnCase {
    const char* name;
    // Runs on both models in turn. A plain function pointer accepts only lambdas without captures,
    // so a step cannot carry state from one model to the other.
    void (*steps)(GridModel& model);
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class GridModelColumns : public ::testing::TestWithParam<ColumnCase> {
protected:
    // Three value columns: x of the pairs, y of the pairs (one fewer than
    // the rows), and an empty-text column; row headings numbered from 1.
    static const std::vector<double>& Pairs()
    {
        // Six pairs laid out x, y, x, y: the x values are 3, 1, 2, 2.5, -4, 1 and the y values -1,
        // 7, 7, 0, 9, 8. Both hold a tie, which makes the sorts depend on input order.
        static const std::vector<double> pairs = {3, -1, 1, 7, 2, 7, 2.5, 0, -4, 9, 1, 8};
        return pairs;
    }
    // One row more than there are pairs, so the last row has no x value to draw on.
    static constexpr int kRows = 7;

    // The reference build, made only of single-cell writes. It leaves unwritten exactly those
    // cells that the column build cannot or does not supply: row 6 of column 0 and rows 5 and 6 of
    // column 1.
    static void ByCells(GridModel& model)
    {
        model.SetColumns(3);
        model.SetRows(kRows);
        for (int row = 0; row < kRows; ++row) {
            model.SetText(-1, row, QString::number(row + 1), CellAlignment::Centre);
            if (row < 6)
                model.SetNumber(0, row, Pairs()[2 * std::size_t(row)], 2, CellAlignment::Right);
            if (row < 5)
                model.SetNumber(1, row, Pairs()[2 * std::size_t(row) + 1], 2, CellAlignment::Right);
            model.SetText(2, row, QStringView(), CellAlignment::Right);
        }
    }

    static void ByColumns(GridModel& model)
    {
        model.SetColumns(3);
        model.SetRows(kRows);
        model.NumberRowHeadings(CellAlignment::Centre);
        // The grid keeps the values alive on its own.
        SharedValues values = ShareValues(Pairs());
        // Starts at element 0 and steps by 2 for seven rows. The seventh would be element 12 of a
        // 12-element array, so that cell must come out as if never written.
        model.SetNumberColumn(0, values, 0, 2, kRows, 2, CellAlignment::Right);
        // Starts at element 1 with the same step and stops after five rows, which gives -1, 7, 7,
        // 0, 9 and leaves the 8 unused.
        model.SetNumberColumn(1, values, 1, 2, 5, 2, CellAlignment::Right);
        values.reset();
        model.FillColumn(2, GridCell{CellType::Text, QString(), 0.0, CellAlignment::Right, -1});
    }

    // Turns every cell into one line, so that a mismatch names its column and row. Starting both
    // loops at -1 takes in the headings and the corner.
    static std::vector<QString> Dump(const GridModel& model)
    {
        std::vector<QString> cells;
        for (int row = -1; row < model.Rows(); ++row) {
            for (int column = -1; column < model.Columns(); ++column) {
                const GridCell cell = model.Cell(column, row);
                // Records type, alignment, number and both texts. Decimals are compared only for
                // number cells; for other types 0 is printed, because the two builds may store
                // different values there.
                cells.push_back(QStringLiteral("%1,%2: %3 %4 %5 %6 [%7]")
                                    .arg(column)
                                    .arg(row)
                                    .arg(int(cell.type))
                                    .arg(int(cell.alignment))
                                    .arg(cell.type == CellType::Number ? cell.decimals : 0)
                                    .arg(cell.number)
                                    .arg(model.DisplayText(column, row)) + cell.text);
            }
        }
        return cells;
    }
};

TEST_P(GridModelColumns, BehaveAsTheCellsTheyStandFor)
{
    GridModel cells;
    GridModel columns;
    ByCells(cells);
    ByColumns(columns);
    // Stops if the tables differ from the outset, since a later mismatch would then say nothing
    // about the steps.
    ASSERT_EQ(Dump(columns), Dump(cells)) << "before any step";
    GetParam().steps(cells);
    GetParam().steps(columns);
    EXPECT_EQ(Dump(columns), Dump(cells));
}

// The steps aim at points where a column can no longer be described by one simple rule: a single
// odd cell, reordered rows, or a changed size. Sorting by the text column compares only equal
// texts, so the rows must stay in input order.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridModelColumns,
    ::testing::Values(
        ColumnCase{"AsBuilt", [](GridModel&) {}},
        ColumnCase{"SortedAscending", [](GridModel& m) { m.SortRows(0, true); }},
        ColumnCase{"SortedDescendingByTheShorterColumn", [](GridModel& m) { m.SortRows(1, false); }},
        ColumnCase{"SortedByTheTextColumn", [](GridModel& m) { m.SortRows(2, true); }},
        ColumnCase{"OneCellRewritten",
                   [](GridModel& m) {
                       // Puts one text cell amid a column of numbers; its neighbours must still
                       // show their own values.
                       m.SetText(0, 2, u"two", CellAlignment::Left);
                       m.SetNumber(-1, 3, 40, 1, CellAlignment::Left);
                       m.SetCell(2, 1, GridCell{CellType::Empty, QString(), 0, CellAlignment::Centre, 3});
                   }},
        ColumnCase{"SortedThenWritten",
                   [](GridModel& m) {
                       m.SortRows(0, true);
                       // Row 0 here is the row shown first after the sort, which need not be the
                       // first one written.
                       m.SetNumber(1, 0, 99, 0, CellAlignment::Left);
                   }},
        ColumnCase{"ShrunkThenGrown",
                   [](GridModel& m) {
                       // Rows 3 to 5 must come back empty, even though the shared array still
                       // holds values for them.
                       m.SetRows(3);
                       m.SetRows(9);
                   }},
        ColumnCase{"SortedThenShrunkAndGrown",
                   [](GridModel& m) {
                       // Repeats the resize on sorted rows, where the rows cut off are the last
                       // ones shown and not the tail of the array.
                       m.SortRows(1, true);
                       m.SetRows(4);
                       m.SetRows(8);
                   }},
        ColumnCase{"ColumnsDroppedAndAdded",
                   [](GridModel& m) {
                       // Drops the y and text columns; the columns added afterwards must be blank
                       // and not pick up the earlier contents.
                       m.SetColumns(1);
                       m.SetColumns(4);
                   }},
        ColumnCase{"Reset", [](GridModel& m) { m.ResetCells(); }}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return info.param.name; });

TEST(GridModelColumns, PassTheModelTester)
{
    WarningCollector warnings;
    GridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.SetColumns(2);
    model.SetRows(5);
    model.NumberRowHeadings(CellAlignment::Centre);
    // The values fall from 5 to 1, so the ascending sort below has to reverse all the rows.
    model.SetNumberColumn(0, ShareValues({5, 4, 3, 2, 1}), 0, 1, 5, 1, CellAlignment::Right);
    model.FillColumn(1, GridCell{CellType::Number, QString(), 2.5, CellAlignment::Right, 1});
    model.Flush();
    EXPECT_TRUE(model.SortRows(0, true));
    // The generated row numbers travel with their rows: the value 1 was written in row 5, and that
    // row is now on top.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("5"));
    // Shrinks while the rows are still in sorted order, then resets, so both are checked by the
    // tester on a reordered table.
    model.SetRows(3);
    model.ResetCells();
    model.Flush();
    EXPECT_TRUE(warnings.Messages().isEmpty()) << warnings.Messages().join('\n').toStdString();
}

} // namespace
