// The points file written with what the points carry beside x and y, and
// read back.
#include "document/PointsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Gathers the pieces that WritePointsText hands out into one string, so that a test can compare
// the whole file text. The writer's own result goes to ok when one is given; with a null ok it is
// dropped and only the text comes back.
std::string Written(const std::vector<double>& points, const PointData& data, bool* ok = nullptr)
{
    std::string text;
    // The sink answers true for each piece, so a false result here comes from the writer and not
    // from a sink that stopped it.
    const bool written = WritePointsText(points, data, [&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    if (ok != nullptr)
        *ok = written;
    return text;
}

// Uses the overload that takes no PointData. Its output is the baseline that the other overload
// has to match when there is nothing extra to keep.
std::string WrittenPlain(const std::vector<double>& points)
{
    std::string text;
    WritePointsText(points, [&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

// Three points as x, y pairs in one flat vector. The numbers are picked for how they print: 0.1 +
// 0.2 needs 17 digits, 0.30000000000000004, while 1e6 and 5e-5 come out in exponent form.
const std::vector<double> kThree = {1, 2, 0.1 + 0.2, -4, 1e6, 5e-5};

TEST(PointDataWrite, NothingToKeepWritesTheOldFileByteForByte)
{
    // The first line is the number of points, 3 here, and no line declares columns.
    const std::string old = "3\n1,2\n0.30000000000000004,-4\n1e+06,5e-05\n";
    ASSERT_EQ(WrittenPlain(kThree), old);
    // Names equal to the points' own numbers, counted from 1, say nothing new, so they must not
    // bring in an id column. The same goes for a used flag of 1 on each point.
    PointData numbered;
    numbered.ids = {"1", "2", "3"};
    PointData allUsed;
    allUsed.used = {1, 1, 1};
    PointData both = numbered;
    both.used = allUsed.used;
    PointData none;
    for (const PointData* data : {&none, &numbered, &allUsed, &both})
        EXPECT_EQ(Written(kThree, *data), old);
}

TEST(PointDataWrite, WhatIsKeptIsDeclaredAndCounted)
{
    // PointData is filled in its member order: precision (sx, sy, sxy), ids, groups, used. In the
    // expected texts the leading count takes in the columns line as well, so three points give 4.
    // A quote inside a name is doubled and the name put in quotes: say "hi" becomes "say ""hi""".
    const struct Case {
        const char* name;
        PointData data;
        const char* text;
    } cases[] = {
        {"names that are not the numbers", {{}, {"1", "3", "2"}, {}, {}},
         "4\n# columns: x y id\n1,2,1\n0.30000000000000004,-4,3\n1e+06,5e-05,2\n"},
        {"one point left out", {{}, {}, {}, {1, 0, 1}},
         "4\n# columns: x y use\n1,2,1\n0.30000000000000004,-4,0\n1e+06,5e-05,1\n"},
        {"precision with a covariance, and groups",
         {{{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, {0.01, 0, -0.02}}, {}, {"a", "b", "a"}, {}},
         "4\n# columns: x y sx sy sxy group\n1,2,0.1,0.4,0.01,a\n0.30000000000000004,-4,0.2,0.5,0,b\n"
         "1e+06,5e-05,0.3,0.6,-0.02,a\n"},
        {"names that need quotes", {{}, {"a b", "", "say \"hi\""}, {}, {}},
         "4\n# columns: x y id\n1,2,\"a b\"\n0.30000000000000004,-4,\"\"\n1e+06,5e-05,\"say \"\"hi\"\"\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(kThree, c.data), c.text);
    }
}

// Compares member by member, so that a failure names the column that differs. A column left out of
// the data must also come back empty, not filled with defaults.
void ExpectSame(const PointData& back, const PointData& data)
{
    EXPECT_EQ(back.ids, data.ids);
    EXPECT_EQ(back.groups, data.groups);
    EXPECT_EQ(back.used, data.used);
    // Exactly: every number is written with the digits that read it back.
    EXPECT_EQ(back.precision.sx, data.precision.sx);
    EXPECT_EQ(back.precision.sy, data.precision.sy);
    EXPECT_EQ(back.precision.sxy, data.precision.sxy);
}

TEST(PointDataWrite, AwkwardNamesAndFullPrecisionReadBackTheSame)
{
    // Each name collides with something in the format: separators, quotes, the comment mark, outer
    // blanks, text that looks like a number, characters outside ASCII. The tab is a control
    // character that the file does keep, unlike the form feed and the escape refused further down.
    const std::vector<std::string> awkward = {
        "", " ", "  lead", "trail ", "a,b", "a;b", "say \"hi\"", "\"", "\"\"", "\"quoted\"", "#7", "tab\there", "a\u200eb",
        "P-1", "-", "0.5", "1e5", "ünïcödé", "x,y;z \"w\"", ",",
    };
    const std::size_t n = awkward.size();
    std::vector<double> points;
    PointData data;
    data.ids = awkward;
    // Thirds and sevenths have no short decimal form, so any digit lost in writing would show in
    // the exact comparison.
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back(412345.678 + double(i) / 3);
        points.push_back(-5712345.01 - double(i) / 7);
        const double sx = (0.1 + 0.2) * double(i + 1) / 3;
        const double sy = std::ldexp(1.0, -int(i)) / 7;
        data.precision.sx.push_back(sx);
        data.precision.sy.push_back(sy);
        // The factor 0.999 and a sine within -1 to 1 keep sxy smaller in size than sx * sy, so
        // each covariance belongs to a correlation strictly between -1 and 1.
        data.precision.sxy.push_back(std::sin(double(i)) * 0.999 * sx * sy);
        // The same names in reverse order, so a point's name and group differ and swapped columns
        // would be noticed.
        data.groups.push_back(awkward[n - 1 - i]);
        data.used.push_back(std::uint8_t(i % 2));
    }
    bool ok = false;
    const std::string text = Written(points, data, &ok);
    ASSERT_TRUE(ok);
    // The text is read with one thread and with four, and both must give the same points and data
    // in the same order.
    for (const int threads : {1, 4}) {
        PointsReadOptions options;
        options.threads = threads;
        const PointsRead back = LoadPointsFromText(text, options);
        ASSERT_EQ(back.status, PointsReadStatus::Loaded) << RejectedLineText(back.error);
        EXPECT_EQ(back.points, points);
        ExpectSame(back.data, data);
    }
}

TEST(PointDataWrite, EachKindReadsBackAlone)
{
    // One kind of data at a time, to show that no column needs another beside it. The sigma case
    // leaves sxy empty, and it has to come back empty.
    PointData ids;
    ids.ids = {"B", "A", "C"};
    PointData sigma;
    sigma.precision.sx = {1.0 / 3, 2.0 / 3, 1e-300};
    // 5e-324 is the smallest positive double, a subnormal; writing with too few digits or reading
    // it as zero would fail here.
    sigma.precision.sy = {1.0 / 7, 2.0 / 7, 5e-324};
    PointData groups;
    groups.groups = {"one group", "one group", "another"};
    PointData used;
    used.used = {0, 0, 1};
    for (const PointData* data : {&ids, &sigma, &groups, &used}) {
        const PointsRead back = LoadPointsFromText(Written(kThree, *data));
        ASSERT_EQ(back.status, PointsReadStatus::Loaded) << RejectedLineText(back.error);
        EXPECT_EQ(back.points, kThree);
        ExpectSame(back.data, *data);
    }
}

TEST(PointDataWrite, WhatAFileCannotKeepIsRefusedBeforeAByteIsWritten)
{
    // Each problem text names the first thing wrong, with points counted from 1. Line feed and
    // carriage return share the line break message, other control characters have their own, and
    // sx with no sy counts as a column without one entry per point.
    const struct Case {
        const char* name;
        PointData data;
        const char* problem;
    } cases[] = {
        {"a line break in a name", {{}, {"a", "b\nc", "d"}, {}, {}},
         "The name of point 2 holds a line break, which a points file cannot keep"},
        {"a carriage return in a group", {{}, {}, {"a", "b", "c\r"}, {}},
         "The group of point 3 holds a line break, which a points file cannot keep"},
        {"a form feed in a name", {{}, {"a", "b", "\f"}, {}, {}},
         "The name of point 3 holds a control character, which a points file does not keep"},
        {"an escape in a group", {{}, {}, {"a\x1b[2J", "b", "c"}, {}},
         "The group of point 1 holds a control character, which a points file does not keep"},
        {"too few names", {{}, {"a", "b"}, {}, {}},
         "What the points carry beside x and y does not have one entry per point"},
        {"sx without sy", {{{0.1, 0.1, 0.1}, {}, {}}, {}, {}, {}},
         "What the points carry beside x and y does not have one entry per point"},
        {"a precision that is not finite", {{{0.1, 0.1, 0.1}, {0.1, NAN, 0.1}, {}}, {}, {}, {}},
         "Point 2 has a precision that is not a finite number"},
        {"a name too long", {{}, {"a", std::string(5000, 'n'), "c"}, {}, {}},
         "The name of point 2 is longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointsSaveProblem(kThree, c.data), c.problem);
        // Starts as true, so that the false expected below must have been set by the write itself.
        bool ok = true;
        EXPECT_EQ(Written(kThree, c.data, &ok), "");
        EXPECT_FALSE(ok);
    }
    // A list with no points is a problem of its own, even when the data beside it is empty too.
    EXPECT_EQ(PointsSaveProblem({}, PointData()), "There are no points to save");
    EXPECT_EQ(PointsSaveProblem(kThree, PointData()), "");
}

} // namespace
