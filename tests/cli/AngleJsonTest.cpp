// --angles: the JSON's angles beside the solution in radians, degrees or
// gon (the line's bearing and its standard deviations, the ellipse's
// rotation reduced to half a turn, the centre ellipse's angle), the
// solution itself in radians whatever the unit; and --plot's north-south
// line.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/cli/CliTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;

QJsonObject ParseObject(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

std::string PointsText(const std::vector<double>& points)
{
    std::string text = std::to_string(points.size() / 2) + "\n";
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        char line[100];
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", points[i], points[i + 1]);
        text += line;
    }
    return text;
}

// 16 points of the ellipse centred at (3, -2), semi-axes 10 and 5, turned
// by theta, without noise.
std::string EllipseText(double theta)
{
    std::vector<double> points;
    for (int i = 0; i < 16; ++i) {
        const double t = 0.7 + 2 * kPi * i / 16;
        const double u = 10 * std::cos(t);
        const double v = 5 * std::sin(t);
        points.push_back(3 + u * std::cos(theta) - v * std::sin(theta));
        points.push_back(-2 + u * std::sin(theta) + v * std::cos(theta));
    }
    return PointsText(points);
}

// A sloped line with offsets across it: a bearing and its precision.
const std::string kLine = PointsText({0, 0.1, 1, 0.9, 2, 2.2, 3, 2.8, 4, 4.15, 5, 4.9});

TEST(AngleJson, AnglesBesideTheSolutionAreInTheUnitAskedFor)
{
    struct Unit {
        const char* key;
        double perRadian;
    };
    const CommandRun radians = RunCommand({"--method", "orthogonal", "--json", "-"}, kLine);
    ASSERT_EQ(radians.status, 0) << radians.err;
    const QJsonObject base = ParseObject(radians.out);
    const QJsonObject line = base["line"].toObject();
    const double bearing = line["bearing"].toDouble();
    // atan2 of the direction, clockwise from north, is about 45 degrees.
    ASSERT_NEAR(bearing, kPi / 4, 0.05);
    for (const Unit& unit : {Unit{"rad", 1}, Unit{"deg", 180 / kPi}, Unit{"gon", 200 / kPi}, Unit{"DEG", 180 / kPi}}) {
        SCOPED_TRACE(unit.key);
        const CommandRun run = RunCommand({"--method", "orthogonal", "--json", "--angles", unit.key, "-"}, kLine);
        ASSERT_EQ(run.status, 0) << run.err;
        const QJsonObject json = ParseObject(run.out);
        const QJsonObject shown = json["line"].toObject();
        EXPECT_NEAR(shown["bearing"].toDouble(), bearing * unit.perRadian, 1e-12 * unit.perRadian);
        EXPECT_NEAR(shown["std_devs"].toObject()["bearing"].toDouble(),
                    line["std_devs"].toObject()["bearing"].toDouble() * unit.perRadian, 1e-15 * unit.perRadian);
        EXPECT_NEAR(shown["std_devs_a_priori"].toObject()["bearing"].toDouble(),
                    line["std_devs_a_priori"].toObject()["bearing"].toDouble() * unit.perRadian,
                    1e-15 * unit.perRadian);
        // Lengths, the solution and the report are the same.
        EXPECT_EQ(shown["point"], line["point"]);
        EXPECT_EQ(shown["std_devs"].toObject()["offset"], line["std_devs"].toObject()["offset"]);
        EXPECT_EQ(json["solution"], base["solution"]);
        EXPECT_EQ(json["std_devs"], base["std_devs"]);
        EXPECT_EQ(json["report"], base["report"]);
        EXPECT_TRUE(json["rotation"].isNull());
    }
}

TEST(AngleJson, TheEllipsesRotationIsReducedAlikeForBothMethods)
{
    // Turned by 3 radians, which the condition method gives as 3 + pi and
    // the orthogonal method as 3: the same ellipse, 171.887 degrees.
    const double theta = 3;
    const std::string text = EllipseText(theta);
    std::vector<double> given;
    for (const char* method : {"condition", "orthogonal"}) {
        SCOPED_TRACE(method);
        const CommandRun run =
            RunCommand({"--shape", "ellipse", "--method", method, "--json", "--angles", "deg", "-"}, text);
        ASSERT_EQ(run.status, 0) << run.err;
        const QJsonObject json = ParseObject(run.out);
        const QJsonObject rotation = json["rotation"].toObject();
        EXPECT_NEAR(rotation["value"].toDouble(), theta * 180 / kPi, 1e-7);
        const QJsonArray solution = json["solution"].toArray();
        const QJsonArray stdDevs = json["std_devs"].toArray();
        // The solution keeps radians, as the adjustment gave them; the
        // rotation is that less whole half turns.
        const double radians = solution[4].toDouble();
        given.push_back(radians);
        const double halfTurns = std::round((radians - theta) / kPi);
        EXPECT_NEAR(radians - halfTurns * kPi, theta, 1e-9);
        if (stdDevs[4].isDouble())
            EXPECT_NEAR(rotation["std_dev"].toDouble(), stdDevs[4].toDouble() * 180 / kPi, 1e-12);
        if (std::string(method) == "orthogonal") {
            // The centre ellipse's angle too, in [0, 180).
            const double angle = json["centre_ellipse"].toObject()["angle"].toDouble();
            EXPECT_GE(angle, 0);
            EXPECT_LT(angle, 180);
        }
    }
    ASSERT_EQ(given.size(), 2u);
    EXPECT_NEAR(given[0] - given[1], kPi, 1e-6);
    // A circle has no rotation.
    const CommandRun circle = RunCommand({"--shape", "circle", "--json", "-"}, text);
    EXPECT_TRUE(ParseObject(circle.out)["rotation"].isNull());
}

TEST(AngleJson, AnglesAreAUsageErrorWithoutJsonOrWithAnotherUnit)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--angles", "deg", "-"}, "halvemorrin-fit: --angles sets the units of the JSON's angles: give --json with it"},
        {{"--json", "--angles", "degrees", "-"}, "halvemorrin-fit: --angles takes rad, deg or gon, not \"degrees\""},
        {{"--json", "--angles", "", "-"}, "halvemorrin-fit: --angles takes rad, deg or gon, not \"\""},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(c.arguments, kLine);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST(AngleJson, PlotDrawsANorthSouthLine)
{
    std::vector<double> points;
    for (int i = 0; i < 10; ++i) {
        points.push_back(412350.25);
        points.push_back(5711000.0 + 2.5 * i);
    }
    TemporaryFolder folder;
    const std::string path = folder.File("north.png");
    const CommandRun run = RunCommand({"--method", "orthogonal", "--plot", path, "-"}, PointsText(points));
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage image = QImage(QString::fromStdString(path), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    // Black ink (the figure; the frame and the grid are tinted) down one
    // column from top to bottom of the data area: before the line was
    // drawn from its bearing, there was none (the legend's swatch of the
    // figure is across).
    std::vector<int> inkInColumn(std::size_t(image.width()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
            inkInColumn[std::size_t(x)] += high < 200 && high - low <= 10 ? 1 : 0;
        }
    EXPECT_GT(*std::max_element(inkInColumn.begin(), inkInColumn.end()), image.height() * 3 / 4);
}

} // namespace
