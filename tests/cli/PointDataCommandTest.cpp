// halvemorrin-fit with what the points carry beside x and y: the names of
// --columns, a points file's columns line and a list's columns as far as the
// input the fit is given, and the weighted fit they lead to.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cli/FitArguments.h"
#include "cli/PointsInput.h"
#include "engine/Fit.h"
#include "tests/cli/CliTestSupport.h"

namespace {

using Args = std::vector<std::string>;

// Checks the parsed options alone, without a fit: each name in --columns must end up as the index
// of its column.
TEST(PointDataCommand, ColumnsNameEveryKindOfField)
{
    // The numbers are the expected column indexes, counted from 0, with -1 for a kind that is not
    // named. In the first case sx is the fourth name and so 3. Height in the second case belongs
    // to no kind and leaves the others at -1; the third shows that capitals do not matter and that
    // Name means the id.
    const struct Case {
        Args arguments;
        int x, y, id, group, use, sx, sy, s, rxy;
    } cases[] = {
        {{"--columns", "id,x,y,sx,sy,group,use", "p"}, 1, 2, 0, 5, 6, 3, 4, -1, -1},
        {{"--columns", "Point,E,N,Height", "p"}, 1, 2, 0, -1, -1, -1, -1, -1, -1},
        {{"--columns", "x,y,SIGMA,RXY,Name,USE", "p"}, 0, 1, 4, -1, 5, -1, -1, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        FitArguments command;
        std::string error;
        ASSERT_TRUE(ParseFitArguments(c.arguments, command, error)) << error;
        const PointListOptions& o = command.fit.listOptions;
        EXPECT_EQ(o.xColumn, c.x);
        EXPECT_EQ(o.yColumn, c.y);
        EXPECT_EQ(o.chosenData.id, c.id);
        EXPECT_EQ(o.chosenData.group, c.group);
        EXPECT_EQ(o.chosenData.use, c.use);
        EXPECT_EQ(o.chosenPrecision.sx, c.sx);
        EXPECT_EQ(o.chosenPrecision.sy, c.sy);
        EXPECT_EQ(o.chosenPrecision.s, c.s);
        EXPECT_EQ(o.chosenPrecision.rxy, c.rxy);
    }
    FitArguments twice;
    std::string error;
    EXPECT_FALSE(ParseFitArguments({"--columns", "id,x,y,name", "p"}, twice, error));
    // The words id and name stand for the same column, so giving both is a repetition even though
    // they differ.
    EXPECT_EQ(error, "--columns names the name column twice: \"id,x,y,name\"");
}

TEST(PointDataCommand, TheInputHoldsWhatAFileOrAListCarries)
{
    // The leading number counts the columns line as well: 4 is that line and three points. The
    // quotes let a name contain a blank.
    std::istringstream file("4\n# columns: x y id group use\n1,2,A,g,1\n3,4,\"B b\",h,0\n5,6,C,g,yes\n");
    const PointsInput fromFile = LoadPointsInput("-", file);
    ASSERT_TRUE(fromFile.loaded) << fromFile.error;
    EXPECT_EQ(fromFile.data.ids, (std::vector<std::string>{"A", "B b", "C"}));
    EXPECT_EQ(fromFile.data.groups, (std::vector<std::string>{"g", "h", "g"}));
    // The words and digits for use become 1 or 0, one per point in the order of the file.
    EXPECT_EQ(fromFile.data.used, (std::vector<std::uint8_t>{1, 0, 1}));

    std::istringstream list("Point;Easting;Northing;use\nA;1;2;y\nB;3;4;n\n");
    PointListOptions options;
    options.pointData = true;
    const PointsInput fromList = LoadPointListInput("-", list, options);
    ASSERT_TRUE(fromList.loaded) << fromList.error;
    // A point marked as not used keeps its coordinates, here 3 and 4. Points, ids and use flags
    // therefore stay in step, and the flag alone tells that the point is left out.
    EXPECT_EQ(fromList.points, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(fromList.data.ids, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(fromList.data.used, (std::vector<std::uint8_t>{1, 0}));

    std::istringstream bad("3\n# columns: x y use\n1,2,1\n3,4,perhaps\n");
    const PointsInput refused = LoadPointsInput("-", bad);
    EXPECT_FALSE(refused.loaded);
    EXPECT_EQ(refused.error, "standard input: not a points file: line 4: the use of point 2 must be 1 or 0 (yes or "
                             "no, true or false, y or n), not \"perhaps\": \"3,4,perhaps\"");
}

// The circle of Gander, Golub and Strebel with a precision per point: a
// points file's declared columns weigh the fit as a list's columns do.
TEST(PointDataCommand, APointsFilesPrecisionWeighsTheFit)
{
    PointPrecision precision;
    // Entry i belongs to the point at 2i and 2i + 1 of the flat coordinates below, and the rows of
    // the file must keep the same order.
    precision.sx = {.1, .1, .2, .2, .3, .3};
    precision.sy = {.3, .3, .2, .2, .1, .1};
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    const FitResult engine = Fit({1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7}, precision, Circle, 1, settings);
    const std::string file = "7\n# columns: x y sx sy\n1,7,.1,.3\n2,6,.1,.3\n5,8,.2,.2\n7,7,.2,.2\n9,5,.3,.1\n"
                             "3,7,.3,.1\n";
    const CommandRun run = RunCommand({"--shape", "circle", "--method", "orthogonal", "-"}, file);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, engine.Report());
    // The comparison above would hold if both sides ignored the weights; this fixed value would
    // not.
    EXPECT_NE(run.out.find("Weighted sum of squares (Omega)    25.1173"), std::string::npos) << run.out;
}

// A list's use and group columns reach the fit: the point marked 0 is left
// out (five points on the circle about (2, 3) with radius 5 fit it exactly
// whatever the sixth), keeps its name, and its residual is its distance from
// that circle; the groups are the list's.
TEST(PointDataCommand, AListsUseAndGroupColumnsLeaveOutAndGroupThePoints)
{
    const double pi = std::acos(-1.0);
    std::string list = "Point;E;N;use;group\n";
    std::vector<std::string> names;
    // Five points 72 degrees apart, turned by 0.3 radians.
    for (int k = 0; k < 5; ++k) {
        const double angle = 2 * pi * k / 5 + 0.3;
        std::ostringstream line;
        // Seventeen digits bring a double back unchanged. With the stream's usual six the circle
        // would miss the tolerance of 1e-9 below.
        line.precision(17);
        line << "S" << k << ";" << 2 + 5 * std::cos(angle) << ";" << 3 + 5 * std::sin(angle) << ";yes;"
             << (k % 2 == 0 ? "east" : "west") << "\n";
        list += line.str();
        names.push_back("S" + std::to_string(k));
    }
    // The extra point goes before S3 and so has index 3, in the list and in the names alike. In
    // the middle it would shift the later points if leaving it out also dropped its row.
    list.insert(list.find("S3;"), "far;10;9;no;east\n");
    names.insert(names.begin() + 3, "far");
    const CommandRun run = RunCommand({"--import", "--json", "--shape", "circle", "--method", "orthogonal", "-"}, list);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    const QJsonArray solution = json["solution"].toArray();
    ASSERT_EQ(solution.size(), 3);
    // The solution holds the centre's x and y, then the radius.
    EXPECT_NEAR(solution[0].toDouble(), 2, 1e-9);
    EXPECT_NEAR(solution[1].toDouble(), 3, 1e-9);
    EXPECT_NEAR(solution[2].toDouble(), 5, 1e-9);
    const QJsonArray ids = json["point_ids"].toArray();
    const QJsonArray used = json["used"].toArray();
    ASSERT_EQ(ids.size(), 6);
    ASSERT_EQ(used.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ids[i].toString().toStdString(), names[std::size_t(i)]);
        EXPECT_EQ(used[i].toBool(), i != 3) << i;
    }
    // The offsets 8 and 6 give a distance of 10, so the residual is 5 in size; its sign is not
    // checked.
    const double farFromCentre = std::hypot(10 - 2, 9 - 3);
    EXPECT_NEAR(std::abs(json["residuals"].toArray()[3].toDouble()), farFromCentre - 5, 1e-9);
    // Five points in use less three unknowns; the sixth point would make it 3.
    EXPECT_EQ(json["degrees_of_freedom"].toInt(), 2);

    const CommandRun groups = RunCommand(
        {"--import", "--json", "--variance-components", "--shape", "circle", "--method", "orthogonal", "-"}, list);
    ASSERT_EQ(groups.status, 0) << groups.err;
    const QJsonArray components =
        QJsonDocument::fromJson(QByteArray::fromStdString(groups.out)).object()["variance_components"].toArray();
    ASSERT_EQ(components.size(), 2) << groups.out;
    std::vector<std::pair<std::string, int>> seen;
    for (const QJsonValue& c : components)
        seen.emplace_back(c.toObject()["group"].toString().toStdString(), c.toObject()["points"].toInt());
    // Sorted because the order of the groups in the output is not part of the test.
    std::sort(seen.begin(), seen.end());
    // S0, S2 and S4 are east, S1 and S3 west. The far point is marked east too, but being left out
    // it is not counted, or east would have 4.
    const std::vector<std::pair<std::string, int>> expected{{"east", 3}, {"west", 2}};
    EXPECT_EQ(seen, expected);
}

} // namespace
