// A list's columns of standard deviations: which headings and chosen
// columns give them, what each line gives, and the lines and headings that
// are refused with their reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/PointList.h"

namespace {

// Columns of standard deviations are read only on request. No column is chosen here, so the
// heading has to name them.
PointListOptions WithPrecision()
{
    PointListOptions options;
    options.precisionColumns = true;
    return options;
}

TEST(PointListPrecision, HeadingsGiveEachPointsCovariance)
{
    struct Case {
        const char* name;
        std::string text;
        // One entry per point. A single s column fills both sx and sy, and sxy stays empty when
        // the list has neither an sxy nor an rxy column.
        std::vector<double> sx, sy, sxy;
    };
    // An rxy column holds a correlation and is turned into a covariance, sx * sy * rxy: 2 * 4 *
    // -0.25 = -2 for the second rxy point, and 0.5 * 0.5 * 0.5 = 0.125 where s stands for both
    // deviations.
    const Case cases[] = {
        {"s", "x;y;s\n1;2;0.5\n3;4;0.25\n", {0.5, 0.25}, {0.5, 0.25}, {}},
        {"sigma, any case", "X,Y,Sigma\n1,2,2\n3,4,3\n", {2, 3}, {2, 3}, {}},
        {"sx and sy before x", "SY\tSX\tname\tx\ty\n0.3\t0.1\tA\t1\t2\n0.2\t0.4\tB\t3\t4\n", {0.1, 0.4}, {0.3, 0.2}, {}},
        {"sxy", "x,y,sx,sy,sxy\n1,2,0.1,0.2,0.01\n3,4,0.5,0.5,-0.2\n", {0.1, 0.5}, {0.2, 0.5}, {0.01, -0.2}},
        {"rxy", "x,y,sx,sy,rxy\n1,2,0.1,0.2,0.5\n3,4,2,4,-0.25\n", {0.1, 2}, {0.2, 4}, {0.1 * 0.2 * 0.5, -2.0}},
        {"s with rxy, decimal commas", "x;y;s;rxy\n1,5;2;0,5;0,5\n3;4;2;0\n", {0.5, 2}, {0.5, 2}, {0.125, 0}},
    };
    for (const Case& c : cases) {
        const PointListResult result = ReadPointList(c.text, WithPrecision());
        ASSERT_FALSE(result.failed) << c.name << ": " << result.error.reason;
        EXPECT_EQ(result.PointCount(), 2u) << c.name;
        EXPECT_EQ(result.precision.sx, c.sx) << c.name;
        EXPECT_EQ(result.precision.sy, c.sy) << c.name;
        // Must stop the test on a mismatch, since the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ(result.precision.sxy.size(), c.sxy.size()) << c.name;
        // Covariances may come from a product, whose last bits depend on the order of
        // multiplication, so they are compared within a few units in the last place. sx and sy are
        // taken as read and compared exactly.
        for (std::size_t i = 0; i < c.sxy.size(); ++i)
            EXPECT_DOUBLE_EQ(result.precision.sxy[i], c.sxy[i]) << c.name << " " << i;
    }
}

TEST(PointListPrecision, OffByDefaultAndWithoutSuchColumns)
{
    // Import and Paste read the columns as other fields.
    const PointListResult plain = ReadPointList("x,y,sx,sy\n1,2,0.1,0.2\n");
    ASSERT_FALSE(plain.failed);
    EXPECT_TRUE(plain.precision.Empty());
    EXPECT_EQ(plain.points, (std::vector<double>{1, 2}));
    // With the option on, a list that lacks such columns is no error; the precision just stays
    // empty. That holds for a heading with other names and for a list with no heading.
    const PointListResult none = ReadPointList("x,y,z\n1,2,3\n", WithPrecision());
    ASSERT_FALSE(none.failed);
    EXPECT_TRUE(none.precision.Empty());
    const PointListResult bare = ReadPointList("1 2\n3 4\n", WithPrecision());
    ASSERT_FALSE(bare.failed);
    EXPECT_TRUE(bare.precision.Empty());
}

TEST(PointListPrecision, ChosenColumnsGiveThem)
{
    PointListOptions options = WithPrecision();
    // Columns count from 0, and column 0 holds the names A and B. With no heading in the text,
    // these four numbers are the only way to find the values.
    options.xColumn = 1;
    options.yColumn = 2;
    options.chosenPrecision.sx = 3;
    options.chosenPrecision.sy = 4;
    const PointListResult result = ReadPointList("A 1 2 0.1 0.2\nB 3 4 0.3 0.4\n", options);
    ASSERT_FALSE(result.failed) << result.error.reason;
    EXPECT_EQ(result.points, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(result.precision.sx, (std::vector<double>{0.1, 0.3}));
    EXPECT_EQ(result.precision.sy, (std::vector<double>{0.2, 0.4}));
    // Settled options read the same text the same way.
    const PointListResult again = ReadPointList("A 1 2 0.1 0.2\nB 3 4 0.3 0.4\n", result.Settled());
    // There is no heading to name the columns, so equal values show that the settled options carry
    // the chosen precision columns along.
    EXPECT_EQ(again.precision.sx, result.precision.sx);
}

TEST(PointListPrecision, BadLinesAndHeadingsAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        std::string text;
        std::int64_t line;
        // Only a fragment of the message, looked up with find, so the wording around it can change
        // without touching the table.
        const char* reason;
    };
    const Case cases[] = {
        {"s and sx", "x,y,s,sx\n1,2,3,4\n", 1, "both s and sx"},
        {"sx alone", "x,y,sx\n1,2,3\n", 1, "s, or sx and sy"},
        {"sxy and rxy", "x,y,s,sxy,rxy\n1,2,3,0,0\n", 1, "both sxy and rxy"},
        {"zero", "x,y,s\n1,2,0.1\n3,4,0\n", 3, "greater than 0"},
        {"negative sy", "x,y,sx,sy\n1,2,0.1,-0.1\n", 2, "greater than 0"},
        {"missing", "x,y,sx,sy\n1,2,0.1,0.2\n3,4,0.1\n", 3, "the sy column is missing"},
        {"not a number", "x,y,s\n1,2,abc\n", 2, "s is not a number"},
        {"correlation 1", "x,y,s,rxy\n1,2,1,1\n", 2, "between -1 and 1"},
        {"covariance too large", "x,y,sx,sy,sxy\n1,2,0.1,0.2,0.03\n", 2, "smaller in size"},
        {"covariance of correlation 1", "x,y,sx,sy,sxy\n1,2,0.5,0.5,-0.25\n", 2, "smaller in size"},
        {"infinite", "x,y,s\n1,2,1e400\n", 2, "s is not a number"},
    };
    for (const Case& c : cases) {
        const PointListResult result = ReadPointList(c.text, WithPrecision());
        ASSERT_TRUE(result.failed) << c.name << " " << result.PointCount();
        EXPECT_EQ(result.error.lineNumber, c.line) << c.name;
        EXPECT_NE(result.error.reason.find(c.reason), std::string::npos) << c.name << ": " << result.error.reason;
    }
}

} // namespace
