// The results CSV: what Import reads back of it, and what its cells say,
// checked against the closed-form regression line and its hat matrix.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/PointList.h"
#include "document/PointListFile.h"
#include "document/ResultsCsv.h"
#include "engine/Fit.h"
#include "tests/document/PointsTestSupport.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The table below the "#" lines, split at every comma (the cells hold none).
Rows TableRows(const std::string& csv, std::vector<std::string>* comments = nullptr)
{
    Rows rows;
    std::istringstream in(csv);
    // Reading by line drops the line ends, so the last cell of a row carries no newline. A blank
    // line is not skipped: it would give a row of one empty cell and upset the row counts the
    // tests assert.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '#') {
            if (comments != nullptr)
                comments->push_back(line);
            continue;
        }
        // The piece behind the last comma is kept even when it is empty, so "1,1,2,,,,,," gives
        // nine cells, the last six empty. Row widths can therefore be compared with the heading's.
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// Reads a cell as one number and fails the test when characters are left over. Empty text needs
// its own check, because strtod then stops at once on the terminating zero and would look like a
// complete read. The expectation does not end the test, so the caller still gets a value.
double Cell(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: \"" << text << "\"";
    return value;
}

// Compares the bytes because == takes -0.0 and 0.0 as equal, and a lost sign would pass. Two empty
// lists are equal without a call to memcmp, since data() of an empty vector may be null.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The tests below address cells by their position here: 3 and 4 are the adjusted coordinates, 5
// the residual, 6 the standardized residual, 7 the redundancy and 8 the flag. A column put in or
// moved shifts those indices.
const std::vector<std::string> kHeading = {"id", "x", "y", "adjusted_x", "adjusted_y", "residual",
                                           "standardized_residual", "redundancy", "flagged"};

// Coordinates whose shortest digits are long, tiny, huge or negative zero:
// every one must come back bit for bit.
const std::vector<double> kAwkward = {0.1 + 0.2, 412345.678, -1e-300, 5712345.01, 1e22,  -0.0,
                                      4.9e-324,  7.0,        2.5,     1.0 / 3.0,  -123456789.123456789, 1e-5};

TEST(ResultsCsv, ImportReadsTheExportedPointsBackBitForBit)
{
    // Whether this fit succeeds is not asserted, as the test is about the coordinates written
    // beside the results.
    const FitResult result = Fit(kAwkward, Line, 1, FitSettings());
    const std::string csv = ResultsCsvText(kAwkward, &result);

    const PointListResult text = ReadPointList(csv);
    ASSERT_FALSE(text.failed) << text.error.reason;
    EXPECT_TRUE(SameBits(text.points, kAwkward));
    EXPECT_EQ(text.separator, PointListSeparator::Comma);

    // The window's Import reads a file, through its one descriptor.
    TemporaryFolder folder;
    const std::string path = folder.File("results.csv");
    WriteFile(path, csv);
    PointListFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
    PointListReader reader;
    ASSERT_EQ(file.ReadInto(reader, [](std::uint64_t) { return true; }, &error), PointListFile::ReadStatus::Read)
        << error;
    const PointListResult imported = reader.Finish();
    ASSERT_FALSE(imported.failed) << imported.error.reason;
    EXPECT_TRUE(SameBits(imported.points, kAwkward));
}

TEST(ResultsCsv, CellsOfTheConditionLineAgreeWithTheClosedForm)
{
    const std::vector<double> points = {0, 1.2, 1, 2.9, 2, 5.1, 3, 7.2, 5, 10.6, 6, 13.4};
    const std::size_t n = points.size() / 2;
    // The regression of y on x worked out independently of the engine. For these six points the
    // means are 17/6 and 40.4/6, Sxx is 26.8333 and Sxy 53.6333, which gives a gradient of about
    // 1.99876 and an intercept of about 1.07019.
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += points[2 * i];
        sy += points[2 * i + 1];
    }
    const double mx = sx / double(n), my = sy / double(n);
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (points[2 * i] - mx) * (points[2 * i] - mx);
        sxy += (points[2 * i] - mx) * (points[2 * i + 1] - my);
    }
    const double gradient = sxy / sxx;
    const double intercept = my - gradient * mx;

    const FitResult result = Fit(points, Line, 1, FitSettings());
    ASSERT_TRUE(result.Solved());
    std::vector<std::string> comments;
    const Rows rows = TableRows(ResultsCsvText(points, &result), &comments);
    ASSERT_EQ(rows.size(), n + 1);
    EXPECT_EQ(rows[0], kHeading);
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(row.size(), kHeading.size());
        const double x = points[2 * i], y = points[2 * i + 1];
        EXPECT_EQ(row[0], std::to_string(i + 1));
        // The given coordinates must come back exactly, so they are compared with ==; the computed
        // cells below get a tolerance.
        EXPECT_EQ(Cell(row[1]), x);
        EXPECT_EQ(Cell(row[2]), y);
        const double adjustedY = gradient * x + intercept;
        // The regression corrects y alone, so the adjusted x is the given one.
        EXPECT_NEAR(Cell(row[3]), x, 1e-12);
        EXPECT_NEAR(Cell(row[4]), adjustedY, 1e-9);
        // The residual is adjusted minus given: about 1.0702 - 1.2 = -0.1298 for the first point.
        // The opposite sign would fail here.
        EXPECT_NEAR(Cell(row[5]), adjustedY - y, 1e-9);
        // The hat matrix of the regression: h = 1/n + (x - mean)^2 / Sxx.
        const double redundancy = 1 - (1.0 / double(n) + (x - mx) * (x - mx) / sxx);
        // For the first point this is 1 - (1/6 + 8.0278/26.8333), about 0.534. Over the six points
        // the redundancies add up to 4, the degrees of freedom expected below.
        EXPECT_NEAR(Cell(row[7]), redundancy, 1e-9);
        // The a priori sigma is left at its default of 1, so dividing by the root of the
        // redundancy is enough: -0.1298 / 0.7309 is about -0.178.
        EXPECT_NEAR(Cell(row[6]), (adjustedY - y) / std::sqrt(redundancy), 1e-8);
        // The condition method tests no point.
        EXPECT_EQ(row[8], "");
    }
    ASSERT_GE(comments.size(), 5u);
    EXPECT_EQ(comments[0], "# Halvemorrin results: line, condition method, converged");
    EXPECT_EQ(comments[1], "# unknown,value,std_dev");
    EXPECT_EQ(comments[2].rfind("# Line gradient,", 0), 0u) << comments[2];
    // "# Line gradient," is 16 characters long, so the value starts at index 16 and runs to the
    // next comma; the standard deviation behind it is left out.
    EXPECT_NEAR(Cell(comments[2].substr(16, comments[2].find(',', 16) - 16)), gradient, 1e-12);
    EXPECT_EQ(comments[3].rfind("# Y-intercept,", 0), 0u) << comments[3];
    // Six points less the two unknowns of the line.
    EXPECT_EQ(comments[4], "# degrees_of_freedom,4");
}

TEST(ResultsCsv, TheFlaggedColumnMarksTheOutliersTheReportNames)
{
    // The Gander-Golub-Strebel points with a tight sigma: the test flags some.
    const std::vector<double> points = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = 0.05;
    const FitResult result = Fit(points, Circle, 1, settings);
    ASSERT_TRUE(result.Solved());
    // One expected flag per point, set from the report's own lines, so the column is checked
    // against the report and not against a second outlier test.
    std::vector<std::string> named(6, "0");
    // The prefix is 15 characters long and atoi stops behind the digits. Points are numbered from
    // 1 in the report, so "Outlier: point 3" sets named[2].
    for (const std::string& line : result.Lines())
        if (line.rfind("Outlier: point ", 0) == 0)
            named[std::size_t(std::atoi(line.c_str() + 15) - 1)] = "1";
    ASSERT_NE(std::count(named.begin(), named.end(), "1"), 0) << "no point flagged: the case tests nothing";

    const Rows rows = TableRows(ResultsCsvText(points, &result));
    ASSERT_EQ(rows.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i + 1][8], named[i]) << "point " << i + 1;
}

// Without results for the points the table keeps them, the other cells
// empty, and Import still reads them.
TEST(ResultsCsv, WithoutResultsTheCellsAreEmpty)
{
    const std::vector<double> points = {1, 2, 1, 3, 1, 4};
    const FitResult failed = Fit(points, Line, 1, FitSettings());  // one x for all: no line
    ASSERT_FALSE(failed.Solved());
    // Four points against the three of the table: a solved result whose point count does not
    // match, so its values must not land in the cells.
    const FitResult otherPoints = Fit({0, 0, 1, 1, 2, 2.5, 3, 2.9}, Line, 1, FitSettings());
    ASSERT_TRUE(otherPoints.Solved());

    const struct {
        const char* name;
        const FitResult* result;
        const char* firstComment;
    } cases[] = {
        {"no fit", nullptr, "# Halvemorrin results: no fit"},
        {"no solution", &failed, "# Halvemorrin results: line, condition method, same_x"},
        {"the result of other points", &otherPoints, "# Halvemorrin results: line, condition method, converged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string csv = ResultsCsvText(points, c.result);
        std::vector<std::string> comments;
        const Rows rows = TableRows(csv, &comments);
        ASSERT_FALSE(comments.empty());
        EXPECT_EQ(comments[0], c.firstComment);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0], kHeading);
        // The coordinates are taken from the row itself, so this comparison pins the id and the
        // six empty cells; the import below checks the coordinates.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(rows[i + 1], (std::vector<std::string>{std::to_string(i + 1), rows[i + 1][1], rows[i + 1][2],
                                                              "", "", "", "", "", ""}));
        const PointListResult imported = ReadPointList(csv);
        ASSERT_FALSE(imported.failed) << imported.error.reason;
        EXPECT_TRUE(SameBits(imported.points, points));
    }
    // A failed fit leaves two comment lines, the status and the message, with no table of
    // unknowns.
    std::vector<std::string> comments;
    TableRows(ResultsCsvText(points, &failed), &comments);
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[1], "# " + failed.Message());
}

// A writer that cannot take more stops the export, in pieces of a large
// list as in one of a small one.
TEST(ResultsCsv, AFailedWriteStopsTheExport)
{
    for (const std::size_t count : {std::size_t(3), std::size_t(40000)}) {
        SCOPED_TRACE(count);
        std::vector<double> points;
        for (std::size_t i = 0; i < count; ++i) {
            points.push_back(double(i) + 0.123456789);
            points.push_back(2 * double(i) - 0.987654321);
        }
        const FitResult result = Fit(points, Line, 1, FitSettings());
        int calls = 0;
        // The writer refuses its first piece, so the export must return false after a single call,
        // whatever the length of the list.
        EXPECT_FALSE(WriteResultsCsv(points, &result, [&calls](std::string_view) {
            ++calls;
            return false;
        }));
        EXPECT_EQ(calls, 1);
        std::size_t written = 0;
        // With a writer that accepts everything, the sizes of the pieces must add up to the length
        // of the text made in one go, so no piece is lost or written twice.
        EXPECT_TRUE(WriteResultsCsv(points, &result, [&written](std::string_view piece) {
            written += piece.size();
            return true;
        }));
        EXPECT_EQ(written, ResultsCsvText(points, &result).size());
    }
}

} // namespace
