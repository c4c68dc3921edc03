// --json for a line in any direction: the "line" object of every line fit,
// and no huge numbers for the gradient of a line running north-south.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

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

// A points file of count points along the bearing b through (x0, y0),
// moved across the line symmetrically about its middle (so that the best
// line is the one given), every number at full precision.
std::string LineText(double x0, double y0, double bearing, int count)
{
    std::string text = std::to_string(count) + "\n";
    for (int k = 0; k < count; ++k) {
        const double t = k - 0.5 * (count - 1);
        const double across = std::fabs(t) < count / 4.0 ? 0.01 : -0.01;
        char line[100];
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", x0 + t * std::sin(bearing) + across * std::cos(bearing),
                      y0 + t * std::cos(bearing) - across * std::sin(bearing));
        text += line;
    }
    return text;
}

TEST(LineJson, ALineWithinRoundingOfNorthHasANullGradientAndItsBearing)
{
    // Exactly north at survey coordinates; 1e-13 either side of north near
    // the origin, where the doubles can hold so small a lean.
    struct Case {
        double x0, y0, off;
    };
    for (const Case& c : {Case{412345.678, 5712345.01, 0}, Case{5, 7, 1e-13}, Case{5, 7, -1e-13}}) {
        SCOPED_TRACE(c.off);
        const CommandRun run =
            RunCommand({"--method", "orthogonal", "--json", "-"}, LineText(c.x0, c.y0, c.off, 12));
        EXPECT_EQ(run.status, 0) << run.err;
        const QJsonObject json = ParseObject(run.out);
        EXPECT_EQ(json["status"].toString(), "converged");
        for (const char* key : {"solution", "std_devs"}) {
            const QJsonArray values = json[key].toArray();
            ASSERT_EQ(values.size(), 2) << key;
            EXPECT_TRUE(values[0].isNull()) << key;
            EXPECT_TRUE(values[1].isNull()) << key;
        }
        const QJsonObject line = json["line"].toObject();
        const double bearing = line["bearing"].toDouble(-1);
        EXPECT_GE(bearing, 0);
        EXPECT_LT(std::fmin(bearing, kPi - bearing), 1e-12);
        EXPECT_NEAR(line["point"].toArray()[0].toDouble(), c.x0, 1e-6);
        EXPECT_GT(line["std_devs"].toObject()["bearing"].toDouble(), 0);
        EXPECT_GT(line["std_devs"].toObject()["offset"].toDouble(), 0);
    }
}

TEST(LineJson, EveryLineFitHasItsBearingPointAndPrecision)
{
    // y = x + 1 (bearing pi/4) through (2, 3), with --sigma 0.5: the
    // a priori standard deviations are half the ones from sigma 1.
    for (const char* method : {"condition", "orthogonal"}) {
        SCOPED_TRACE(method);
        const std::string text = LineText(2, 3, kPi / 4, 16);
        const QJsonObject one = ParseObject(RunCommand({"--method", method, "--json", "-"}, text).out);
        const QJsonObject half =
            ParseObject(RunCommand({"--method", method, "--sigma", "0.5", "--json", "-"}, text).out);
        const QJsonObject line = half["line"].toObject();
        const QStringList keys = {"bearing", "point", "std_devs", "std_devs_a_priori"};
        EXPECT_EQ(line.keys().size(), keys.size());
        for (const QString& key : keys)
            EXPECT_TRUE(line.contains(key)) << key.toStdString();
        // The condition method's regression of y on x only near it.
        EXPECT_NEAR(line["bearing"].toDouble(), kPi / 4, 1e-4);
        const QJsonArray point = line["point"].toArray();
        ASSERT_EQ(point.size(), 2);
        EXPECT_NEAR(point[1].toDouble() - point[0].toDouble(), 1, 1e-4);
        for (const char* part : {"bearing", "offset"}) {
            const double posteriori = line["std_devs"].toObject()[part].toDouble();
            EXPECT_GT(posteriori, 0) << part;
            EXPECT_EQ(posteriori, one["line"].toObject()["std_devs"].toObject()[part].toDouble()) << part;
            const double priori = one["line"].toObject()["std_devs_a_priori"].toObject()[part].toDouble();
            EXPECT_NEAR(line["std_devs_a_priori"].toObject()[part].toDouble(), 0.5 * priori, 1e-15 * priori)
                << part;
        }
        // The gradient and the intercept are still there.
        EXPECT_NEAR(half["solution"].toArray()[0].toDouble(), 1, 1e-4);
    }
    // None for a circle.
    const QJsonObject circle =
        ParseObject(RunCommand({"--shape", "circle", "--json", "-"}, "6\n1,7\n2,6\n5,8\n7,7\n9,5\n3,7\n").out);
    EXPECT_TRUE(circle.contains("line"));
    EXPECT_TRUE(circle["line"].isNull());
}

TEST(LineJson, TheConditionMethodWarnsOfASteepLine)
{
    // 20 points at x = 412345.678 within 2 mm, y from 0 to 100.
    std::string steep = "20\n";
    for (int k = 0; k < 20; ++k) {
        char line[100];
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", 412345.678 + 0.002 * (((k * 7) % 5) - 2) / 2.0,
                      100.0 * k / 19);
        steep += line;
    }
    const QJsonObject condition = ParseObject(RunCommand({"--json", "-"}, steep).out);
    const QJsonArray warnings = condition["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].toObject()["code"].toString(), "steep_line");
    const QJsonObject orthogonal = ParseObject(RunCommand({"--method", "orthogonal", "--json", "-"}, steep).out);
    EXPECT_TRUE(orthogonal["warnings"].toArray().isEmpty());
    const QJsonObject gentle = ParseObject(RunCommand({"--json", "-"}, LineText(2, 3, kPi / 6, 16)).out);
    EXPECT_TRUE(gentle["warnings"].toArray().isEmpty());
}

} // namespace
