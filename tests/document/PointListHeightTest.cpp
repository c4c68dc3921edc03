// The heights and groups a point list keeps for a stack of sections, and
// only when asked: Import and Paste read x and y as before.
#include "document/PointList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Leaves the column numbers at their defaults, so the columns are found by the names in the
// heading.
PointListOptions Keeping()
{
    PointListOptions options;
    options.keepHeightAndGroup = true;
    return options;
}

// Column numbers count from 0, and -1 for z or group means that there is none. Starting from
// Keeping matters: the keep option is still on, so what is left out is left out by the choice of
// columns.
PointListOptions Chosen(int x, int y, int z, int group)
{
    PointListOptions options = Keeping();
    options.xColumn = x;
    options.yColumn = y;
    options.zColumn = z;
    options.groupColumn = group;
    return options;
}

TEST(PointListHeights, KeepsTheNamedOrChosenColumnsPerPoint)
{
    struct Case {
        const char* name;
        std::string text;
        PointListOptions options;
        // Flat x, y pairs, in that order even where the list has y or the height in front of x.
        std::vector<double> points;
        std::vector<double> heights;  // empty: no height column
        // One index into groupNames per point. Names are numbered in order of first appearance,
        // not sorted: rings R2, R1, R2 give the indexes 0, 1, 0 and the names R2, R1.
        std::vector<std::uint32_t> groups;
        std::vector<std::string> groupNames;
    };
    const Case cases[] = {
        {"survey heading", "Point,Easting,Northing,Height,Ring\nA,1,2,10.5,R2\nB,3,4,10.6,R1\nC,5,6,12,R2\n",
         Keeping(), {1, 2, 3, 4, 5, 6}, {10.5, 10.6, 12}, {0, 1, 0}, {"R2", "R1"}},
        {"height before x, any case", "ELEVATION;Section;N;E\n7;s;2;1\n8;t;4;3\n", Keeping(), {1, 2, 3, 4},
         {7, 8}, {0, 1}, {"s", "t"}},
        {"z and no group", "x y z\n1 2 3\n4 5 6\n", Keeping(), {1, 2, 4, 5}, {3, 6}, {}, {}},
        {"h with decimal commas", "n;e;h\n2,5;1,5;0,25\n", Keeping(), {1.5, 2.5}, {0.25}, {}, {}},
        {"group only, quoted", "x\ty\tgroup\n1\t2\t\"a b\"\n3\t4\t\"a b\"\n", Keeping(), {1, 2, 3, 4}, {}, {0, 0},
         {"a b"}},
        {"chosen columns, no heading", "p1,1,2,9,g\np2,3,4,8,h\n", Chosen(1, 2, 3, 4), {1, 2, 3, 4}, {9, 8},
         {0, 1}, {"g", "h"}},
        {"chosen columns skip a heading's names", "id,x,y,z\n1,1,2,9\n", Chosen(1, 2, -1, -1), {1, 2}, {}, {},
         {}},
        {"not asked: nothing kept", "x,y,z,ring\n1,2,3,A\n", PointListOptions(), {1, 2}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PointListResult list = ReadPointList(c.text, c.options);
        ASSERT_FALSE(list.failed) << list.error.reason;
        EXPECT_EQ(list.points, c.points);
        // A column number of 0 or more must go together with kept values, so callers can tell from
        // zColumn alone whether heights exist. The same rule holds for groupColumn and the names
        // below.
        EXPECT_EQ(list.zColumn >= 0, !c.heights.empty());
        EXPECT_EQ(list.heights, c.heights);
        EXPECT_EQ(list.groupColumn >= 0, !c.groupNames.empty());
        EXPECT_EQ(list.groups, c.groups);
        EXPECT_EQ(list.groupNames, c.groupNames);
    }
}

TEST(PointListHeights, ALineWithoutItsHeightOrGroupIsBadAndKeepsTheListEven)
{
    struct Case {
        std::string text;
        std::int64_t badLine;
        const char* reason;
    };
    // A field that is empty, as after the last comma of "4,5,", counts as missing just like one
    // that is not there.
    const Case cases[] = {
        {"x,y,z\n1,2,3\n4,5\n", 3, "the z column is missing"},
        {"x,y,z\n1,2,3\n4,5,six\n", 3, "z is not a number"},
        {"x,y,z\n1,2,1e999\n", 2, "z is too large for a double"},
        {"x,y,ring\n1,2,A\n4,5,\n", 3, "the group column is missing"},
        {"x,y,z,ring\n1,2,3,A\n4,5,6\n", 3, "the group column is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PointListResult list = ReadPointList(c.text, Keeping());
        ASSERT_TRUE(list.failed);
        EXPECT_EQ(list.error.lineNumber, c.badLine);
        EXPECT_EQ(list.error.reason, c.reason);
        // The points read before stay, each with its height and group.
        EXPECT_EQ(list.points.size(), 2 * (std::size_t(c.badLine) - 2));
        // The sizes are compared only for columns the list has. A bad line whose x and y were
        // stored before its height was refused would make points and heights differ in length
        // here.
        if (list.zColumn >= 0) {
            EXPECT_EQ(list.heights.size(), list.PointCount());
        }
        if (list.groupColumn >= 0) {
            EXPECT_EQ(list.groups.size(), list.PointCount());
        }
        // Without the option the same text is only x and y, read whole.
        EXPECT_FALSE(ReadPointList(c.text).failed);
    }
}

} // namespace
