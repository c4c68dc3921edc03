// What a point carries beside x and y (names, precision, groups, use flags)
// as a list of points and a points file give it.
#include "document/PointList.h"
#include "document/PointsFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Feeds short texts to ReadPointList and LoadPointsFromText and compares the coordinates and the
// data of each point with expected values. The first tests take lists whose columns are named by a
// heading or chosen by index, the later ones points files whose columns are declared in a comment
// line. Results of both readers go through ExpectData, where an empty vector means that the column
// was not given. The file tests are repeated with several thread counts and small chunks, since
// neither may change a value, a line number or a message.
PointListOptions WithData()
{
    PointListOptions options;
    options.pointData = true;
    return options;
}

// The tables below fill this by position, so the order of the members matters: sx, sy and sxy have
// the same type, and swapping them would compile without a word.
struct Expected {
    std::vector<double> points;
    std::vector<std::string> ids;
    std::vector<double> sx;
    std::vector<double> sy;
    // Holds covariances even where the text gives a correlation.
    std::vector<double> sxy;
    std::vector<std::string> groups;
    std::vector<std::uint8_t> used;
};

// Shared by the list and the file tests. Coordinates and standard deviations must match exactly,
// being plain decimals read from text.
void ExpectData(const std::vector<double>& points, const PointData& data, const Expected& e)
{
    EXPECT_EQ(points, e.points);
    EXPECT_EQ(data.ids, e.ids);
    EXPECT_EQ(data.precision.sx, e.sx);
    EXPECT_EQ(data.precision.sy, e.sy);
    // The lengths must agree before the loop indexes both vectors. The covariances are compared
    // with a small tolerance because a product of three factors may round differently in another
    // order of multiplication.
    ASSERT_EQ(data.precision.sxy.size(), e.sxy.size());
    for (std::size_t i = 0; i < e.sxy.size(); ++i)
        EXPECT_DOUBLE_EQ(data.precision.sxy[i], e.sxy[i]) << i;
    EXPECT_EQ(data.groups, e.groups);
    EXPECT_EQ(data.used, e.used);
}

// The covariance a correlation stands for, worked out here: r sx sy.
constexpr double Covariance(double r, double sx, double sy)
{
    // For example, r = -0.25 with sx = 0.01 and sy = 0.04 gives -0.0001, the same value that the
    // covariance case below writes out directly.
    return r * sx * sy;
}

TEST(PointListData, HeadingsNameTheColumnsInAnyCase)
{
    // In the third case the heading "rxy name sigma y x" turns "0.5 K1 0.02 7 1" into the point
    // 1,7 named K1; its one sigma fills both sx and sy, and the covariance is 0.5 * 0.02 * 0.02 =
    // 0.0002. With semicolons between the fields, "4,25" is the number 4.25. A quoted name keeps
    // the blanks inside it, but a name of one blank alone comes back empty.
    const struct Case {
        const char* name;
        const char* text;
        Expected expected;
    } cases[] = {
        {"a surveyor's export: the point column names the points, the height is another field",
         "Point,Easting,Northing,Height\nP1,10,20,5\nP2,11,21,6\n",
         {{10, 20, 11, 21}, {"P1", "P2"}, {}, {}, {}, {}, {}}},
        {"upper case, every column, decimal commas",
         "ID;X;Y;SX;SY;GROUP;USE\nA;1,5;2;0,01;0,02;west;1\nB;3;4,25;0,03;0,04;east;0\n",
         {{1.5, 2, 3, 4.25}, {"A", "B"}, {0.01, 0.03}, {0.02, 0.04}, {}, {"west", "east"}, {1, 0}}},
        {"one sigma and a correlation, blank-separated, the columns in another order",
         "rxy name sigma y x\n0.5 K1 0.02 7 1\n-0.25 K2 0.04 6 2\n",
         {{1, 7, 2, 6},
          {"K1", "K2"},
          {0.02, 0.04},
          {0.02, 0.04},
          {Covariance(0.5, 0.02, 0.02), Covariance(-0.25, 0.04, 0.04)},
          {},
          {}}},
        {"sx and sy with their correlation",
         "x\ty\tsx\tsy\trxy\n5\t8\t0.01\t0.04\t-0.25\n",
         {{5, 8}, {}, {0.01}, {0.04}, {Covariance(-0.25, 0.01, 0.04)}, {}, {}}},
        {"a covariance as it is",
         "e,n,sx,sy,sxy\n5,8,0.01,0.04,-1e-4\n",
         {{5, 8}, {}, {0.01}, {0.04}, {-1e-4}, {}, {}}},
        {"the use flags field books write",
         "id,x,y,use\na,1,1,yes\nb,2,2,No\nc,3,3,TRUE\nd,4,4,false\ne,5,5,y\nf,6,6,N\ng,7,7,1\nh,8,8,0\n",
         {{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8},
          {"a", "b", "c", "d", "e", "f", "g", "h"},
          {},
          {},
          {},
          {},
          {1, 0, 1, 0, 1, 0, 1, 0}}},
        {"quoted names keep their blanks and separators",
         "\"Name\",\"X\",\"Y\"\n\"corner, wall\",1,2\n\" \",3,4\n",
         {{1, 2, 3, 4}, {"corner, wall", ""}, {}, {}, {}, {}, {}}},
        {"a list of x and y only carries nothing", "x,y\n1,2\n", {{1, 2}, {}, {}, {}, {}, {}, {}}},
        {"a spreadsheet's quoted names and groups write a quote inside as two",
         "id;x;y;group\n\"12\"\" pipe\";1;2;\"say \"\"north\"\"\"\n\"\"\"\";3;4;\"a;b\"\n",
         {{1, 2, 3, 4}, {"12\" pipe", "\""}, {}, {}, {}, {"say \"north\"", "a;b"}, {}}},
        {"so do blank-separated ones",
         "id x y\n\"K \"\"1\"\"\" 1 2\n",
         {{1, 2}, {"K \"1\""}, {}, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PointListResult result = ReadPointList(c.text, WithData());
        // Stops at the first list that is refused, since its points and data would not be worth
        // comparing.
        ASSERT_FALSE(result.failed) << result.error.reason << " on line " << result.error.lineNumber;
        ExpectData(result.points, result.data, c.expected);
    }
}

TEST(PointListData, WithoutTheOptionTheColumnsAreOtherFields)
{
    // The use flag is 0, yet the point must be read like any other, because nobody asked for the
    // flags.
    const std::string text = "id,x,y,sx,sy,group,use\nA,1,2,0.1,0.2,g,0\n";
    const PointListResult plain = ReadPointList(text);
    ASSERT_FALSE(plain.failed) << plain.error.reason;
    EXPECT_EQ(plain.points, (std::vector<double>{1, 2}));
    EXPECT_TRUE(plain.data.Empty());
    // The result has a precision member of its own beside the one in data; sx and sy in the
    // heading must fill neither of them unasked.
    EXPECT_TRUE(plain.precision.Empty());
    // A bad use flag is no fault of a list that does not read the flags.
    EXPECT_FALSE(ReadPointList("id,x,y,use\nA,1,2,maybe\n").failed);
}

TEST(PointListData, BadLinesAreNamedWithTheirReason)
{
    const struct Case {
        const char* text;
        std::int64_t line;
        const char* reason;
    } cases[] = {
        {"id,x,y,use\nA,1,2,1\nP7,3,4,maybe\n", 3,
         "the use of point \"P7\" must be 1 or 0 (yes or no, true or false, y or n), not \"maybe\""},
        {"x,y,use\n1,2,1\n3,4,2\n", 3,
         "the use of point 2 must be 1 or 0 (yes or no, true or false, y or n), not \"2\""},
        {"id,x,y,group\nA,1,2,g1\nB,3,4\n", 3, "the group column is missing"},
        {"id,x,y,sx,sy\nA,1,2,0.1,0.1\nB,3,4,0.1\n", 3, "the sy column is missing"},
        {"x,y,s,rxy\n1,2,0.1,1.5\n", 2, "the correlation rxy must lie between -1 and 1"},
        // A name or group that could steer a terminal showing the report.
        {"id,x,y\nA,1,2\n\"B\x1b[2J\",3,4\n", 3, "the name of point 2 holds a control character"},
        {"id,x,y,group\nA,1,2,g\x7f\n", 2, "the group of point 1 holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PointListResult result = ReadPointList(c.text, WithData());
        ASSERT_TRUE(result.failed);
        EXPECT_EQ(result.error.lineNumber, c.line);
        EXPECT_EQ(result.error.reason, c.reason);
        // What was read before the bad line stays one entry per point.
        const std::size_t before = result.PointCount();
        // A column the list does not have stays at size 0. In the case "B,3,4" the name is good
        // and only the group is missing, so a reader that stored the name at once would leave two
        // names for one point.
        for (const std::size_t size : {result.data.ids.size(), result.data.groups.size(), result.data.used.size(),
                                       result.data.precision.sx.size()})
            EXPECT_TRUE(size == 0 || size == before) << size << " for " << before << " points";
    }
}

// Lines without a heading, the columns chosen as --columns chooses them.
TEST(PointListData, ChosenColumnsAndTheSettledOptions)
{
    PointListOptions options = WithData();
    // Indices count from 0: in "S1 10 20 0.1 0.2 north no extra" field 0 is the name, 1 and 2 are
    // the coordinates and 6 is the use flag. Field 7 is claimed by no column, and the second line
    // does not even have it.
    options.xColumn = 1;
    options.yColumn = 2;
    options.chosenData.id = 0;
    options.chosenPrecision.sx = 3;
    options.chosenPrecision.sy = 4;
    options.chosenData.group = 5;
    options.chosenData.use = 6;
    const std::string text = "S1 10 20 0.1 0.2 north no extra\nS2 11 21 0.3 0.4 south yes\n";
    const Expected expected{
        {10, 20, 11, 21}, {"S1", "S2"}, {0.1, 0.3}, {0.2, 0.4}, {}, {"north", "south"}, {0, 1}};
    const PointListResult result = ReadPointList(text, options);
    ASSERT_FALSE(result.failed) << result.error.reason;
    ExpectData(result.points, result.data, expected);

    // Settled options read the same text the same way, without a heading's
    // help; the same columns named by a heading settle on the same options.
    const PointListResult again = ReadPointList(text, result.Settled());
    // The options come from the first result, so this shows that Settled carries over the data and
    // precision columns as well as x and y.
    ASSERT_FALSE(again.failed) << again.error.reason;
    ExpectData(again.points, again.data, expected);
    // The heading names the columns in the order chosen above by index. Its settled options are
    // then used on the text without the heading, so they must hold positions and not depend on
    // finding names.
    const std::string headed = "id x y sx sy group use\n" + text;
    const PointListResult named = ReadPointList(headed, WithData());
    ASSERT_FALSE(named.failed) << named.error.reason;
    const PointListResult settled = ReadPointList(text, named.Settled());
    ASSERT_FALSE(settled.failed) << settled.error.reason;
    ExpectData(settled.points, settled.data, expected);
}

// ---------------------------------------------------------------------------

PointsRead Load(const std::string& text, int threads = 1)
{
    // The low minimum of 16 bytes lets even a text of a few lines be split when more than one
    // thread is asked for.
    PointsReadOptions options;
    options.threads = threads;
    options.minChunkBytes = 16;
    return LoadPointsFromText(text, options);
}

TEST(PointsFileData, AColumnsLineDeclaresTheFieldsAfterY)
{
    // The number on the first line counts the lines after it, comments included: "3" covers the
    // columns line and two points, and with "2" the second point B is checked but not kept. In the
    // case with dashes, a dash standing between blanks separates fields, while the one in "-0.001"
    // is a sign. An id written as "" is an empty name, not a missing column.
    const struct Case {
        const char* name;
        const char* text;
        Expected expected;
    } cases[] = {
        {"commas throughout, the columns line counted",
         "3\n# columns: x y sx sy id\n1,2,0.01,0.02,A\n3,4,0.03,0.04,B\n",
         {{1, 2, 3, 4}, {"A", "B"}, {0.01, 0.03}, {0.02, 0.04}, {}, {}, {}}},
        {"semicolons or blanks between the fields, a remark after them",
         "4\n# a survey\n# Columns: E N id group use\n1;2;A;west;0 the pillar\n3;4 B  east  yes\n",
         {{1, 2, 3, 4}, {"A", "B"}, {}, {}, {}, {"west", "east"}, {0, 1}}},
        {"blanks alone, one sigma and a correlation",
         "2\n#columns : x y s rxy\n1 7 0.5 -0.5\n",
         {{1, 7}, {}, {0.5}, {0.5}, {Covariance(-0.5, 0.5, 0.5)}, {}, {}}},
        {"a separator that stands in numbers", "2\n# columns: x y sxy sx sy\n1 - 2 - -0.001 - 0.1 - 0.2\n",
         {{1, 2}, {}, {0.1}, {0.2}, {-0.001}, {}, {}}},
        {"quoted names with blanks, separators and quotes",
         "4\n# columns: x y id\n1,2,\"a, b\"\n3,4,\"say \"\"hi\"\"\"\n5,6,\"\"\n",
         {{1, 2, 3, 4, 5, 6}, {"a, b", "say \"hi\"", ""}, {}, {}, {}, {}, {}}},
        {"the count decides which points are kept, the data goes with them",
         "2\n# columns: x y id\n1,2,A\n3,4,B\n",
         {{1, 2}, {"A"}, {}, {}, {}, {}, {}}},
        {"without a columns line a remark is only a remark", "2\n1,2,0.01,A\n3,4 whatever\n",
         {{1, 2, 3, 4}, {}, {}, {}, {}, {}, {}}},
        {"a columns line after the first point is only a comment", "3\n1,2,x\n# columns: x y id\n3,4\n",
         {{1, 2, 3, 4}, {}, {}, {}, {}, {}, {}}},
        {"after the first point a columns line is a comment even in a declared file",
         "3\n# columns: x y id\n1,2,A\n# columns: x y group\n",
         {{1, 2}, {"A"}, {}, {}, {}, {}, {}}},
        {"a comment that is not a columns line", "3\n# columns of the survey\n1,2\n3,4\n",
         {{1, 2, 3, 4}, {}, {}, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One thread and four must give the same points, data and order.
        for (const int threads : {1, 4}) {
            const PointsRead read = Load(c.text, threads);
            ASSERT_EQ(read.status, PointsReadStatus::Loaded) << RejectedLineText(read.error);
            ExpectData(read.points, read.data, c.expected);
        }
        // The check without loading must accept each text that the loader accepts.
        EXPECT_TRUE(CheckPointsText(c.text));
    }
}

TEST(PointsFileData, BadDeclaredFieldsRejectTheFile)
{
    const struct Case {
        const char* text;
        std::int64_t line;
        const char* reason;
    } cases[] = {
        {"3\n# columns: x y sx sy\n1,2,0.1,0.1\n3,4,0.1,abc\n", 4, "sy is not a number"},
        {"3\n# columns: x y id group\n1,2,A,g\n3,4,B\n", 4, "the group column is missing"},
        {"2\n# columns: x y use\n1,2,maybe\n", 3,
         "the use of point 1 must be 1 or 0 (yes or no, true or false, y or n), not \"maybe\""},
        {"2\n# columns: x y sx sy\n1,2,0,0.1\n", 3, "a standard deviation (s, sx, sy) must be greater than 0"},
        // Lines beyond the count are checked as well.
        {"2\n# columns: x y id\n1,2,A\n3,4\n", 4, "the id column is missing"},
        {"2\n# columns: x y id\n1,2,\"A\n", 3, "a quoted field has no closing quote"},
        {"2\n# columns: x y id\n1,2,\"A\"B\n", 3, "a quoted field is followed by more text"},
        {"2\n# columns: x y id\n1,2,\"A\x01\"\n", 3, "the name of point 1 holds a control character"},
        {"2\n# columns: x y sigam\n1,2,0.1\n", 2,
         "the columns line names a column \"sigam\" that is not one of id, name, point, s, sigma, sx, sy, sxy, rxy, "
         "group, use"},
        {"2\n# columns: y x id\n1,2,A\n", 2, "the columns line must name x and y first (\"# columns: x y ...\")"},
        {"2\n# columns: x y id name\n1,2,A,B\n", 2, "the columns line names the name column twice"},
        {"2\n# columns: x y s sx\n1,2,1,1\n", 2,
         "in the columns line, the precision columns give both s and sx or sy; give s, or sx and sy"},
        {"3\n# columns: x y id\n# columns: x y group\n1,2,A\n", 3,
         "a second columns line: the columns are declared once, before the first point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The line and the reason must not depend on how the text was split among threads.
        for (const int threads : {1, 4}) {
            const PointsRead read = Load(c.text, threads);
            ASSERT_EQ(read.status, PointsReadStatus::Rejected);
            EXPECT_EQ(read.error.lineNumber, c.line);
            EXPECT_EQ(read.error.reason, c.reason);
            // A rejected file hands back no data at all, whereas a point list keeps what came
            // before its bad line.
            EXPECT_TRUE(read.data.Empty());
        }
    }
}

TEST(PointsFileData, AFirstLineThatReadsAsAPointIsStillWarnedOf)
{
    // The count is taken from "3,5" as 3, which covers the columns line and both points. The file
    // loads, but since the line could also be a point that was meant to be read, a warning goes
    // with it.
    const PointsRead read = Load("3,5\n# columns: x y id\n1,2,A\n3,4,B\n");
    ASSERT_EQ(read.status, PointsReadStatus::Loaded) << RejectedLineText(read.error);
    EXPECT_NE(read.warning.find("first line holds more than one number"), std::string::npos) << read.warning;
    EXPECT_EQ(read.data.ids, (std::vector<std::string>{"A", "B"}));
}

// A file large enough to be read in many chunks and blocks gives the same
// with a columns line as a loop over its lines written here.
TEST(PointsFileData, ALargeDeclaredFileReadsEveryLine)
{
    constexpr int kCount = 200000;
    // One more than the points, because the columns line is counted too.
    std::string text = std::to_string(kCount + 1) + "\n# columns: x y id use\n";
    // For i = 4 the line is "4,-4,p4,1"; every third point, beginning with the first, is marked as
    // not used.
    for (int i = 0; i < kCount; ++i)
        text += std::to_string(i) + "," + std::to_string(-i) + ",p" + std::to_string(i) + "," +
                (i % 3 == 0 ? "0" : "1") + "\n";
    PointsReadOptions options;
    // The thread count stays at its default here; only the chunk size is made small.
    options.minChunkBytes = 1024;
    const PointsRead read = LoadPointsFromText(text, options);
    ASSERT_EQ(read.status, PointsReadStatus::Loaded) << RejectedLineText(read.error);
    ASSERT_EQ(read.points.size(), std::size_t(2 * kCount));
    ASSERT_EQ(read.data.ids.size(), std::size_t(kCount));
    ASSERT_EQ(read.data.used.size(), std::size_t(kCount));
    // A sample of 201 points keeps the test quick, the sizes having been checked in full above.
    // 997 is no multiple of 3, so the sample meets both use flags.
    for (int i = 0; i < kCount; i += 997) {
        EXPECT_EQ(read.points[std::size_t(2 * i + 1)], -i);
        EXPECT_EQ(read.data.ids[std::size_t(i)], "p" + std::to_string(i));
        EXPECT_EQ(read.data.used[std::size_t(i)], i % 3 == 0 ? 0 : 1);
    }
}

// Read in many chunks side by side, a declared file keeps each point's data
// with it where the count cuts, and a bad field deep inside is named by its
// line and its point's number among the point lines, counted here.
TEST(PointsFileData, ChunksReadSideBySideAgreeWithTheLines)
{
    std::string text = "1500\n# columns: x y id s use\n";
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        // The remarks make line numbers and point numbers drift apart, so that mistaking one for
        // the other shows.
        if (i % 10 == 0)
            lines.push_back("# remark " + std::to_string(i));
        // For i = 4 the line is 4;8;"n 4";0.5;no. The name holds a blank and the coordinates
        // follow from i, so each kept point can be checked on its own.
        lines.push_back(std::to_string(i) + ";" + std::to_string(2 * i) + ";\"n " + std::to_string(i) + "\";0." +
                        std::to_string(i % 9 + 1) + ";" + (i % 4 == 0 ? "no" : "yes"));
    }
    for (const std::string& line : lines)
        text += line + "\n";
    // The count covers the columns line and 1499 lines after it.
    std::size_t expected = 0;
    // Each run of eleven lines is one remark and ten points. 1499 lines are 136 such runs and
    // three lines more, a remark and two points, which makes 1362 points.
    for (std::size_t i = 0; i < 1499; ++i)
        expected += lines[i][0] != '#';
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        PointsReadOptions options;
        options.threads = threads;
        // At 64 bytes a chunk holds only a few lines, so cuts fall near remarks, quoted names and
        // the place where the count ends.
        options.minChunkBytes = 64;
        const PointsRead read = LoadPointsFromText(text, options);
        ASSERT_EQ(read.status, PointsReadStatus::Loaded) << RejectedLineText(read.error);
        ASSERT_EQ(read.points.size(), 2 * expected);
        ASSERT_EQ(read.data.ids.size(), expected);
        ASSERT_EQ(read.data.used.size(), expected);
        ASSERT_EQ(read.data.precision.sx.size(), expected);
        for (std::size_t k = 0; k < expected; ++k) {
            // x is the number the line was written with, so it tells what name, flag and sigma
            // belong to this point. Data shifted by a single point against the coordinates would
            // fail here.
            const int i = int(read.points[2 * k]);
            ASSERT_EQ(read.points[2 * k + 1], 2 * i);
            ASSERT_EQ(read.data.ids[k], "n " + std::to_string(i));
            ASSERT_EQ(read.data.used[k], i % 4 == 0 ? 0 : 1);
            // The file declares a single s, which has to fill sy as well as sx; for i = 4 that is
            // 5 / 10.
            ASSERT_DOUBLE_EQ(read.data.precision.sy[k], (i % 9 + 1) / 10.0);
        }

        std::string bad = text;
        // Point 2700 lies far beyond the 1362 points that are kept, so this also shows that lines
        // after the count are still checked. Its sigma is 0.1 because 2700 is divisible by 9, and
        // its flag is "no" because it is divisible by 4.
        const std::string target = "2700;5400;\"n 2700\";0.1;no";
        const std::size_t at = bad.find(target);
        ASSERT_NE(at, std::string::npos);
        // Replaces just the final "no", the last two characters of the target, so no line moves
        // and the line number can be worked out from the text as built.
        bad.replace(at + target.size() - 2, 2, "nein");
        const PointsRead refused = LoadPointsFromText(bad, options);
        ASSERT_EQ(refused.status, PointsReadStatus::Rejected);
        // Line 1 the count, line 2 the columns line, then a remark before
        // every tenth point, 271 up to point 2700's own, which is the 2701st
        // point line.
        EXPECT_EQ(refused.error.lineNumber, 2 + 271 + 2701);
        // The point is named by its id without the quotes of the file; the quotes in the message
        // are the message's own.
        EXPECT_EQ(refused.error.reason, "the use of point \"n 2700\" must be 1 or 0 (yes or no, true or false, y or "
                                        "n), not \"nein\"");
    }
    // Without a name the number is the one counted.
    std::string bare = "3\n# columns: x y use\n";
    // The count of 3 keeps two points, and the bad flag stands far behind them. No column gives a
    // name, so the message has to fall back on the point's number.
    for (int i = 0; i < 2000; ++i)
        bare += std::to_string(i) + ",1," + (i == 1777 ? "2" : "1") + "\n";
    PointsReadOptions options;
    options.threads = 8;
    options.minChunkBytes = 64;
    const PointsRead refused = LoadPointsFromText(bare, options);
    ASSERT_EQ(refused.status, PointsReadStatus::Rejected);
    // i = 1777 is the 1778th point, and two lines stand before the first one. A chunk cannot know
    // that number from its own lines; it depends on how many points the chunks before it hold.
    EXPECT_EQ(refused.error.lineNumber, 2 + 1778);
    EXPECT_EQ(refused.error.reason,
              "the use of point 1778 must be 1 or 0 (yes or no, true or false, y or n), not \"2\"");
}

} // namespace
