// --json: one valid JSON object whose numbers read back to the engine's own
// doubles, for a solution and for a failure.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/FitJson.h"
#include "engine/Fit.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// The checks are EXPECT rather than ASSERT because an ASSERT returns without a value and compiles
// only in a void function. After bad text the caller therefore goes on with an empty object, whose
// lookups give undefined values. The parser also reports anything but white space after the first
// value, so the text must hold one object and nothing more.
QJsonObject ParseObject(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// Gives the array's entries in order. A value that is missing or no array reads as an empty array
// and so gives an empty vector, which shows up in the caller's comparison with the expected
// strings. An entry of another type fails the check here and is added as an empty string, so the
// positions of the rest stay right.
std::vector<std::string> Strings(const QJsonValue& value)
{
    std::vector<std::string> strings;
    for (const QJsonValue& item : value.toArray()) {
        EXPECT_TRUE(item.isString());
        strings.push_back(item.toString().toStdString());
    }
    return strings;
}

// The engine called directly and the command must agree to the last bit, so the numbers are
// compared with EXPECT_EQ and without a tolerance. That works only while both sides start from the
// same points and the same settings: here the default FitSettings and a command line that names no
// more than the shape.
TEST(FitJson, CircleSolution)
{
    TemporaryFolder folder;
    const std::string path = folder.File("circle.txt");
    const std::string text = GeneratedText(TestPointsCircle(10, -20, 30), 25, 2, 5);
    WriteFile(path, text);
    // The points are read back from the text and not taken from the generator. Writing decimals
    // may round them, and the command sees only the rounded values in the file.
    const std::vector<double> points = ReadPointsText(text);
    const FitResult expected = Fit(points, Circle, 1, FitSettings());
    ASSERT_TRUE(expected.Solved());

    const CommandRun run = RunCommand({"--shape", "circle", "--json", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const QJsonObject json = ParseObject(run.out);

    // Both the set and the order of these names are tested, so a new key in the output has to be
    // added here at its own place.
    const QStringList keys = {"file",         "shape",        "method",       "converged",
                              "status",       "message",      "iterations",   "warnings",
                              "unknown_names", "solution",    "std_devs",
                              "correlations", "line",
                              "rotation",
                              "degrees_of_freedom", "variance",
                              "std_dev",      "global_check_passed", "unknowns_check_passed",
                              "global_test",  "residuals",    "standardized_residuals",
                              "redundancy",   "outliers",     "adjusted",
                              "mdb",          "bias_to_noise", "centre_shift",
                              "centre_ellipse",
                              "sigma0",       "alpha",        "alpha0",       "power",
                              "outlier_test", "outlier_statistics",
                              "held",         "design_tests",
                              "rejected",     "robust",
                              "point_precision",
                              "point_ids", "used",
                              "variance_components",
                              "report"};
    for (const QString& key : keys)
        EXPECT_TRUE(json.contains(key)) << key.toStdString();
    // With each listed key present, an equal count proves that there is no key beyond the list.
    EXPECT_EQ(json.size(), keys.size());
    // In that order too, as the README lists them.
    int at = -1;
    // QJsonObject sorts its keys, so the order can be seen only in the raw text. The quotes and
    // the colon belong to the search: without them "std_dev" would be found inside "std_devs", and
    // the name of a key could match a string value. Each first occurrence must lie beyond the one
    // before it.
    for (const QString& key : keys) {
        const auto found = run.out.find("\"" + key.toStdString() + "\":");
        ASSERT_NE(found, std::string::npos) << key.toStdString();
        EXPECT_GT(int(found), at) << key.toStdString();
        at = int(found);
    }

    // The condition method's precision, and no tests.
    EXPECT_EQ(json["method"].toString(), "condition");
    // The sizes are asserted before the loop, so a short array ends the test there instead of
    // giving a row of misleading zeros.
    const QJsonArray stdDevs = json["std_devs"].toArray();
    ASSERT_EQ(stdDevs.size(), 3);
    const QJsonArray correlations = json["correlations"].toArray();
    ASSERT_EQ(correlations.size(), 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(stdDevs[j].toDouble(), expected.StdDevs()[std::size_t(j)]) << j;
        const QJsonArray row = correlations[j].toArray();
        ASSERT_EQ(row.size(), 3);
        // The engine keeps the matrix flat, row after row, while the JSON nests the rows: row 1,
        // column 2 is entry 3 * 1 + 2 = 5 of the flat vector.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(row[k].toDouble(), expected.Correlations()[std::size_t(3 * j + k)]) << j << k;
    }
    // isNull() holds for a key that is written with the value null. A missing key gives an
    // undefined value, which is not null, so these lines also prove that the keys stay in the
    // output when no test was made.
    EXPECT_TRUE(json["global_test"].isNull());
    EXPECT_TRUE(json["outliers"].isNull());
    EXPECT_TRUE(json["outlier_test"].isNull());
    EXPECT_TRUE(json["outlier_statistics"].isNull());
    // The settings are reported even though this method made no test with them. No option was
    // given, so these are the defaults.
    EXPECT_EQ(json["sigma0"].toDouble(), 1);
    EXPECT_EQ(json["alpha"].toDouble(), 0.05);
    EXPECT_EQ(json["alpha0"].toDouble(), 0.001);
    EXPECT_EQ(json["power"].toDouble(), 0.8);
    EXPECT_EQ(json["standardized_residuals"].toArray().size(), 25);
    EXPECT_EQ(json["redundancy"].toArray().size(), 25);
    EXPECT_EQ(json["redundancy"].toArray()[3].toDouble(), expected.Redundancy()[3]);

    EXPECT_EQ(json["file"].toString().toStdString(), path);
    EXPECT_EQ(json["shape"].toString(), "circle");
    // The argument of toBool is what a missing or wrongly typed value reads as. It is chosen
    // opposite to the expected answer, so such a value cannot pass.
    EXPECT_EQ(json["converged"].toBool(false), true);
    EXPECT_EQ(json["status"].toString(), "converged");
    EXPECT_TRUE(json["message"].isNull());
    EXPECT_EQ(json["iterations"].toInt(), expected.Iterations());
    EXPECT_EQ(Strings(json["unknown_names"]),
              (std::vector<std::string>{"Centre X", "Centre Y", "Circle radius"}));

    const QJsonArray solution = json["solution"].toArray();
    ASSERT_EQ(solution.size(), 3);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(solution[j].toDouble(), expected.Solution()[std::size_t(j)]) << j;
    // 25 points less the 3 unknowns of a circle.
    EXPECT_EQ(json["degrees_of_freedom"].toInt(), 22);
    EXPECT_EQ(json["variance"].toDouble(), expected.Variance());
    EXPECT_EQ(json["std_dev"].toDouble(), expected.StdDev());
    EXPECT_GT(expected.Variance(), 0.0);
    EXPECT_EQ(json["global_check_passed"].toBool(), expected.GlobalCheckPassed());
    EXPECT_EQ(json["unknowns_check_passed"].toBool(), expected.UnknownsCheckPassed());

    const QJsonArray residuals = json["residuals"].toArray();
    ASSERT_EQ(residuals.size(), 25);
    const QJsonArray adjusted = json["adjusted"].toArray();
    ASSERT_EQ(adjusted.size(), 25);
    // The engine's adjusted coordinates are one flat vector of x and y in turn, the JSON has a
    // pair for each point: point 3 is pair 3 there and entries 6 and 7 here.
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(residuals[i].toDouble(), expected.Residuals()[std::size_t(i)]) << i;
        const QJsonArray pair = adjusted[i].toArray();
        ASSERT_EQ(pair.size(), 2);
        EXPECT_EQ(pair[0].toDouble(), expected.Adjusted()[2 * std::size_t(i)]) << i;
        EXPECT_EQ(pair[1].toDouble(), expected.Adjusted()[2 * std::size_t(i) + 1]) << i;
    }

    // The report is the text the command would have written.
    EXPECT_EQ(Strings(json["report"]), Lines(RunCommand({"--shape", "circle", path}).out));
}

// A failed fit still writes a complete JSON object to standard output, and the exit status 1 tells
// a script of the failure. The default method is tested first, then the orthogonal one, because
// they differ in which keys are null and which are empty arrays.
TEST(FitJson, FailureHasTheMessageAndNoSolution)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
        std::string shape;
        std::string status;
        std::string message;
    };
    // Each text starts with the number of points. The first case names no shape and so also shows
    // that a line is the default; its points share x = 4, and the six of the singular ellipse
    // share x = 1.
    const Case cases[] = {
        {{"--verbosity", "2"}, "3\n4,1\n4,2\n4,3\n", "line", "same_x", "No solution. All points share one x value."},
        {{"--shape", "ellipse"}, "3\n0,0\n1,1\n2,0\n", "ellipse", "too_few_points",
         "No solution. Too few input points, need 3 or more."},
        {{"--shape", "circle"}, "0\n", "circle", "no_points", "No solution. No input points."},
        {{"--shape", "ellipse"}, "6\n1,0\n1,1\n1,2\n1,3\n1,4\n1,5\n", "ellipse", "singular",
         "No solution. Cannot invert matrix."},
        {{"--shape", "circle"}, "4\n0,0\n2,0\n0,2\n1,1\n", "circle", "not_finite",
         "No solution. Degenerate input points (the adjustment produced values that are not finite)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = c.arguments;
        // The "-" in place of a file name makes the command read the points from its standard
        // input, which RunCommand fills with its second argument.
        arguments.insert(arguments.end(), {"--json", "-"});
        const CommandRun run = RunCommand(arguments, c.text);
        EXPECT_EQ(run.status, 1);
        const QJsonObject json = ParseObject(run.out);
        EXPECT_EQ(json["shape"].toString().toStdString(), c.shape);
        // The fallback is true here, so a missing key would fail the check.
        EXPECT_EQ(json["converged"].toBool(true), false);
        EXPECT_EQ(json["status"].toString().toStdString(), c.status);
        EXPECT_EQ(json["message"].toString().toStdString(), c.message);
        // The reason is given twice, under "message" and as the last line of the report, in the
        // same words.
        EXPECT_EQ(Strings(json["report"]).back(), c.message);
        // Single values and whole tests are null when there is no solution. The keys of outliers,
        // mdb and bias_to_noise are in this list because the method used here does not supply
        // them; the orthogonal method below gives empty arrays for them.
        for (const char* key : {"iterations", "line", "degrees_of_freedom", "variance", "std_dev",
                                "global_check_passed", "unknowns_check_passed", "global_test", "outliers", "mdb",
                                "bias_to_noise", "centre_shift", "centre_ellipse"})
            EXPECT_TRUE(json[key].isNull()) << key;
        // The lists for unknowns and points stay arrays, so a script can loop over them without
        // first testing for null. isArray() is checked separately because toArray() turns null
        // into an empty array as well.
        for (const char* key : {"solution", "std_devs", "correlations", "residuals", "standardized_residuals",
                                "redundancy", "adjusted"}) {
            EXPECT_TRUE(json[key].isArray()) << key;
            EXPECT_TRUE(json[key].toArray().isEmpty()) << key;
        }
        // The names depend on the shape alone and are there without a solution: 2 for a line, 3
        // for a circle, 5 for an ellipse.
        EXPECT_EQ(json["unknown_names"].toArray().size(), c.shape == "line" ? 2 : c.shape == "circle" ? 3 : 5);
    }

    // The orthogonal method's failures: its own reasons, and its outliers
    // an empty list as the arrays are.
    struct Orthogonal {
        std::string shape;
        std::string text;
        std::string status;
        std::string message;
    };
    // The corners of the square have equal sums of squares in x and y, 4 and 4, and a sum of
    // products of 1 - 1 + 1 - 1 = 0, so no direction is better than another. The circle's points
    // all satisfy y = 2x.
    const Orthogonal orthogonal[] = {
        {"line", "4\n1,1\n-1,1\n-1,-1\n1,-1\n", "no_figure",
         "No solution. The points spread equally in every direction: no straight line fits them best."},
        {"circle", "5\n0,0\n1,2\n2,4\n3,6\n4,8\n", "no_figure",
         "No solution. The points lie on a straight line: they determine no circle."},
    };
    for (const Orthogonal& c : orthogonal) {
        SCOPED_TRACE(c.message);
        const CommandRun run = RunCommand({"--shape", c.shape, "--method", "orthogonal", "--json", "-"}, c.text);
        EXPECT_EQ(run.status, 1);
        const QJsonObject json = ParseObject(run.out);
        EXPECT_EQ(json["method"].toString(), "orthogonal");
        EXPECT_EQ(json["status"].toString().toStdString(), c.status);
        EXPECT_EQ(json["message"].toString().toStdString(), c.message);
        EXPECT_TRUE(json["global_test"].isNull());
        EXPECT_TRUE(json["outliers"].isArray());
        EXPECT_TRUE(json["outliers"].toArray().isEmpty());
        EXPECT_TRUE(json["std_devs"].toArray().isEmpty());
        for (const char* key : {"mdb", "bias_to_noise"})
            EXPECT_TRUE(json[key].isArray() && json[key].toArray().isEmpty()) << key;
        // A line has no centre, so its shift is null even with this method, while a circle that
        // failed has an empty array. Null thus says that the value does not apply, and an empty
        // array that it applies but was not computed.
        if (c.shape == "line")
            EXPECT_TRUE(json["centre_shift"].isNull());
        else
            EXPECT_TRUE(json["centre_shift"].isArray() && json["centre_shift"].toArray().isEmpty());
        EXPECT_TRUE(json["centre_ellipse"].isNull());
    }

    // At verbosity 2 the report holds the observations before the failure.
    const CommandRun run = RunCommand({"--verbosity", "2", "--json", "-"}, "3\n4,1\n4,2\n4,3\n");
    EXPECT_EQ(Strings(ParseObject(run.out)["report"]),
              (std::vector<std::string>{"Observations:    [3,2]((4,1),(4,2),(4,3))",
                                        "No solution. All points share one x value."}));
}

TEST(FitJson, OrthogonalMethodHasItsTestsAndFlaggedPoints)
{
    // Sixteen points of a circle of radius 40, one 1 unit out: with an a
    // priori sigma of 0.01 the global test fails and that point is flagged.
    std::string text = "16\n";
    // The small term runs through -0.004, 0 and 0.004: k = 0 gives a radius of 39.996, k = 1 gives
    // 40.004 and k = 2 gives 40. Only k = 6 leaves this band, with 41. The pattern is fixed, so
    // each run has the same points.
    for (int k = 0; k < 16; ++k) {
        const double phi = k * 3.141592653589793 / 8;
        const double r = 40 + (k == 6 ? 1 : 0.004 * ((k * 5) % 3 - 1));
        text += std::to_string(r * std::cos(phi)) + "," + std::to_string(r * std::sin(phi)) + "\n";
    }
    // std::to_string keeps six decimals, so the engine is given the points as read from the text
    // and not the values computed in the loop. Otherwise the exact comparisons below would fail.
    const std::vector<double> points = ReadPointsText(text);
    // These settings must say the same as the options of the command below, or two different fits
    // are compared.
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = 0.01;
    settings.alpha = 0.01;
    const FitResult expected = Fit(points, Circle, 1, settings);
    ASSERT_TRUE(expected.Solved());

    // The method is given here as one argument with an equals sign; the other tests use two
    // arguments, so both spellings are covered.
    const CommandRun run =
        RunCommand({"--shape", "circle", "--method=orthogonal", "--sigma", "0.01", "--alpha", "0.01", "--json", "-"},
                   text);
    EXPECT_EQ(run.status, 0);
    const QJsonObject json = ParseObject(run.out);
    EXPECT_EQ(json["method"].toString(), "orthogonal");
    const QJsonObject test = json["global_test"].toObject();
    EXPECT_EQ(test["statistic"].toDouble(), expected.GlobalModelTest().statistic);
    // 16 points less 3 unknowns.
    EXPECT_EQ(test["degrees_of_freedom"].toInt(), 13);
    EXPECT_EQ(test["critical"].toDouble(), expected.GlobalModelTest().critical);
    EXPECT_NEAR(test["critical"].toDouble(), 27.688249, 1e-6);  // chi-square 0.99, 13
    EXPECT_EQ(test["passed"].toBool(true), false);
    const QJsonArray outliers = json["outliers"].toArray();
    ASSERT_EQ(outliers.size(), 1);
    // Outliers are indices from 0, as k is in the loop that made the points, and index straight
    // into the arrays of residuals. They are not the numbers from 1 that stand in for missing
    // point names.
    EXPECT_EQ(outliers[0].toInt(), 6);
    const QJsonArray standardized = json["standardized_residuals"].toArray();
    ASSERT_EQ(standardized.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(standardized[i].toDouble(), expected.StandardizedResiduals()[std::size_t(i)]) << i;
    // The residuals are the signed orthogonal distances: point 6 lies 1
    // out, of which its redundancy number shows in its residual.
    EXPECT_NEAR(json["residuals"].toArray()[6].toDouble(), json["redundancy"].toArray()[6].toDouble(), 0.02);
    EXPECT_EQ(json["std_devs"].toArray()[2].toDouble(), expected.StdDevs()[2]);
}

// Held values and tests of design values: "held" names the held unknowns
// with their values, "design_tests" gives each test as the engine made it;
// {} and [] when there are none.
TEST(FitJson, HeldValuesAndTestsOfDesignValues)
{
    const std::string text = "6\n1,7\n2,6\n5,8\n7,7\n9,5\n3,7\n";
    // First the same points with nothing held and nothing tested, to show that both keys keep
    // their types when empty.
    const CommandRun plain = RunCommand({"--shape", "circle", "--method", "orthogonal", "--json", "-"}, text);
    const QJsonObject none = ParseObject(plain.out);
    EXPECT_TRUE(none["held"].isObject());
    EXPECT_TRUE(none["held"].toObject().isEmpty());
    EXPECT_TRUE(none["design_tests"].isArray());
    EXPECT_TRUE(none["design_tests"].toArray().isEmpty());

    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    // The indices follow the order of the unknowns, centre x, centre y, radius: held[0] is what
    // the command calls xc, and tested[2] is what it calls r.
    settings.designValues[Circle].held[0] = 4.75;
    settings.designValues[Circle].tested[2] = 4;
    const FitResult expected = Fit(ReadPointsText(text), Circle, 1, settings);
    ASSERT_EQ(expected.DesignTests().size(), 1u);
    const DesignTest& test = expected.DesignTests()[0];

    const CommandRun run = RunCommand(
        {"--shape", "circle", "--method", "orthogonal", "--hold", "xc=4.75", "--test", "r=4", "--json", "-"}, text);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject json = ParseObject(run.out);
    const QJsonObject held = json["held"].toObject();
    EXPECT_EQ(held.keys(), QStringList{"xc"});
    EXPECT_EQ(held["xc"].toDouble(), 4.75);
    // Holding xc leaves two unknowns for the 6 points, so there are 6 - 2 = 4 degrees of freedom
    // where a free circle has 3.
    EXPECT_EQ(json["degrees_of_freedom"].toInt(), 4);
    const QJsonArray tests = json["design_tests"].toArray();
    ASSERT_EQ(tests.size(), 1);
    const QJsonObject got = tests[0].toObject();
    const QStringList keys = {"unknown", "value", "difference", "std_dev", "t", "t_critical", "f", "f_critical", "rejected"};
    EXPECT_EQ(got.size(), keys.size());
    // In that order.
    const std::string object = run.out.substr(run.out.find("\"design_tests\""));
    // The search runs in the text from "design_tests" on, because "std_dev" is also a key of the
    // outer object and its first occurrence lies earlier. That text begins with the name of the
    // array itself, so even the first key is found beyond 0.
    std::size_t at = 0;
    for (const QString& key : keys) {
        const std::size_t found = object.find("\"" + key.toStdString() + "\":");
        ASSERT_NE(found, std::string::npos) << key.toStdString();
        EXPECT_GT(found, at) << key.toStdString();
        at = found;
    }
    EXPECT_EQ(got["unknown"].toString(), "r");
    EXPECT_EQ(got["value"].toDouble(), 4);
    // The results of the test are compared with the engine's own without a tolerance, which shows
    // that they are written at full precision and each under its own name.
    EXPECT_EQ(got["difference"].toDouble(), test.difference);
    EXPECT_EQ(got["std_dev"].toDouble(), test.stdDev);
    EXPECT_EQ(got["t"].toDouble(), test.t);
    EXPECT_EQ(got["t_critical"].toDouble(), test.tCritical);
    EXPECT_EQ(got["f"].toDouble(), test.f);
    EXPECT_EQ(got["f_critical"].toDouble(), test.fCritical);
    EXPECT_EQ(got["rejected"].toBool(true), test.rejected);
}

// A line's held bearing is named "bearing" with its value in radians; a
// tested one is a design test of "bearing".
TEST(FitJson, HeldAndTestedBearingOfALine)
{
    const std::string text = "7\n0,0.1\n1,0.9\n2,2.3\n3,2.8\n4,4.2\n5,4.9\n6,6.3\n";
    // No shape is given, so this fits a line.
    const CommandRun run =
        RunCommand({"--method", "orthogonal", "--hold", "bearing=0.25", "--json", "-"}, text);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject json = ParseObject(run.out);
    const QJsonObject held = json["held"].toObject();
    EXPECT_EQ(held.keys(), QStringList{"bearing"});
    EXPECT_EQ(held["bearing"].toDouble(), 0.25);
    // A line has two unknowns. With the bearing held one is left, and the 7 points give 7 - 1 = 6.
    EXPECT_EQ(json["degrees_of_freedom"].toInt(), 6);
    // The held value must come out of the fit unchanged to the last bit, and in radians, as it
    // went in.
    EXPECT_EQ(json["line"].toObject()["bearing"].toDouble(), 0.25);

    // A tested bearing is not held: the line is fitted freely, and 0.7 is then compared with the
    // result.
    const CommandRun tested = RunCommand({"--method", "orthogonal", "--test", "bearing=0.7", "--json", "-"}, text);
    ASSERT_EQ(tested.status, 0) << tested.err;
    const QJsonArray tests = ParseObject(tested.out)["design_tests"].toArray();
    ASSERT_EQ(tests.size(), 1);
    EXPECT_EQ(tests[0].toObject()["unknown"].toString(), "bearing");
    EXPECT_EQ(tests[0].toObject()["value"].toDouble(), 0.7);
}

// --alpha0 sets the significance of each point's outlier test: the critical
// value is the published two-sided normal quantile z(1 - alpha0 / 2), and a
// point is flagged exactly when its standardized residual exceeds it. Twelve
// points of a circle, the fifth 0.01 out: with sigma 0.003 its |w| is about
// 2.9, between the 0.01 and the 0.001 limits, and every other |w| below 1.7.
// A solution with a qualification carries it as a code a script can test
// and the report's own line; one without has an empty list.
TEST(FitJson, WarningsQualifyASolution)
{
    // Twelve points of an exact circle, taken as an ellipse: its rotation
    // is undefined.
    std::string circle = "12\n";
    // Each odd point is moved on by 0.3 of a step, so point 1 lies at 39 degrees instead of 30.
    // The spacing is uneven, but each point stays on the circle.
    for (int i = 0; i < 12; ++i) {
        const double phi = 2 * M_PI * (i + 0.3 * (i % 2)) / 12;
        char line[80];
        // Seventeen significant digits bring each double back exactly, so the points stay on the
        // circle to within rounding. The six decimals of std::to_string used elsewhere would move
        // them off it. Two such numbers, the comma and the line end fit well within 80 characters.
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", 412.5 + 7 * std::cos(phi), -31 + 7 * std::sin(phi));
        circle += line;
    }
    struct Case {
        const char* shape;
        std::vector<std::string> codes;
    };
    // The same points are fitted twice. Only the ellipse has a rotation that can be undefined, so
    // the circle must give an empty array, not null.
    for (const Case& c : {Case{"ellipse", {"rotation_undefined"}}, Case{"circle", {}}}) {
        SCOPED_TRACE(c.shape);
        const CommandRun run = RunCommand({"--shape", c.shape, "--method", "orthogonal", "--json", "-"}, circle);
        EXPECT_EQ(run.status, 0);
        const QJsonObject json = ParseObject(run.out);
        ASSERT_TRUE(json["warnings"].isArray());
        const QJsonArray warnings = json["warnings"].toArray();
        // Asserted, because the loop below indexes the warnings by the number of expected codes.
        ASSERT_EQ(std::size_t(warnings.size()), c.codes.size());
        const std::vector<std::string> report = Strings(json["report"]);
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            const QJsonObject warning = warnings[int(i)].toObject();
            EXPECT_EQ(warning["code"].toString().toStdString(), c.codes[i]);
            const std::string message = warning["message"].toString().toStdString();
            // The message has to equal one whole line of the report, so a script and a reader of
            // the report see the same words.
            EXPECT_FALSE(message.empty());
            EXPECT_NE(std::find(report.begin(), report.end(), message), report.end()) << message;
        }
    }
}

// The outlier test in the JSON: its kind, alpha0, critical value and the
// number of points it flags by chance, the settings it was made with, and
// beside "outliers" the statistic each flagged point's decision compared.
// Thirty points of a circle, neighbours 10 and 11 out by 20 and 4 sigma:
// the second's plain w is swamped by the first's error, inside 3.29, and
// its w without the first is beyond it.
TEST(FitJson, TheOutlierTestAndTheStatisticsOfItsDecisions)
{
    std::string text = "30\n";
    // The regular part stays within 0.01, one sigma. Point 10 has -0.01 + 0.2 and lies at 20.19;
    // point 11 has 0 + 0.04 and lies at 20.04.
    for (int k = 0; k < 30; ++k) {
        const double phi = 2 * 3.141592653589793 * k / 30;
        const double r = 20 + 0.005 * ((k * 7) % 5 - 2) + (k == 10 ? 0.2 : 0) + (k == 11 ? 0.04 : 0);
        text += std::to_string(r * std::cos(phi)) + "," + std::to_string(r * std::sin(phi)) + "\n";
    }
    const std::vector<double> points = ReadPointsText(text);
    // Pairs the word the command takes with the engine's value, so both fits in the loop use the
    // same test.
    const struct {
        const char* kind;
        OutlierTest test;
    } kinds[] = {{"baarda", OutlierTest::Baarda}, {"pope", OutlierTest::Pope}, {"sidak", OutlierTest::Sidak}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        FitSettings settings;
        settings.method = FitMethod::Orthogonal;
        settings.aprioriSigma = 0.01;
        settings.outlierTest = k.test;
        // Not the default of 0.8, so the check of "power" below proves that the option reached the
        // fit.
        settings.power = 0.9;
        const FitResult expected = Fit(points, Circle, 1, settings);
        ASSERT_TRUE(expected.Solved());
        const CommandRun run = RunCommand({"--shape", "circle", "--method", "orthogonal", "--sigma", "0.01",
                                           "--outlier-test", k.kind, "--power", "0.9", "--json", "-"},
                                          text);
        EXPECT_EQ(run.status, 0) << run.err;
        const QJsonObject json = ParseObject(run.out);
        EXPECT_EQ(json["sigma0"].toDouble(), 0.01);
        EXPECT_EQ(json["alpha"].toDouble(), 0.05);
        EXPECT_EQ(json["alpha0"].toDouble(), 0.001);
        EXPECT_EQ(json["power"].toDouble(), 0.9);
        const QJsonObject test = json["outlier_test"].toObject();
        // keys() returns the names sorted, so this list is alphabetical and says nothing about
        // their order in the text.
        EXPECT_EQ(test.keys(), (QStringList{"alpha0", "critical", "expected_by_chance", "kind"}));
        EXPECT_EQ(test["kind"].toString().toStdString(), k.kind);
        EXPECT_EQ(test["alpha0"].toDouble(), 0.001);
        EXPECT_EQ(test["critical"].toDouble(), expected.OutlierCritical());
        EXPECT_EQ(test["expected_by_chance"].toDouble(), expected.OutliersExpected());

        const QJsonArray outliers = json["outliers"].toArray();
        const QJsonArray statistics = json["outlier_statistics"].toArray();
        // The two arrays run in parallel: statistic i belongs to the point whose index is
        // outliers[i]. They may differ in length from standardized_residuals, which has an entry
        // for each point.
        ASSERT_EQ(statistics.size(), outliers.size());
        ASSERT_EQ(std::size_t(statistics.size()), expected.OutlierStatistics().size());
        for (int i = 0; i < statistics.size(); ++i)
            EXPECT_EQ(statistics[i].toDouble(), expected.OutlierStatistics()[std::size_t(i)]) << i;
        // Which points are flagged is fixed for this kind alone; for the others only the agreement
        // with the engine is tested. Point 11 comes second, so statistics[1] is its value with
        // point 10 left out. It has to pass the limit of about 3.2905, while the plain residual of
        // the same point stays below 3.29.
        if (k.test == OutlierTest::Baarda) {
            ASSERT_EQ(outliers.size(), 2);
            EXPECT_EQ(outliers[1].toInt(), 11);
            const double plain = json["standardized_residuals"].toArray()[11].toDouble();
            EXPECT_LT(std::fabs(plain), 3.29);
            EXPECT_GT(std::fabs(statistics[1].toDouble()), 3.2905);
        }
    }
    // An adjustment that failed made no test.
    const CommandRun failed =
        RunCommand({"--shape", "circle", "--method", "orthogonal", "--json", "-"}, "3\n0,0\n1,1\n2,2\n");
    // Three points on one line determine no circle, so there is a failure to report.
    const QJsonObject json = ParseObject(failed.out);
    EXPECT_TRUE(json["outlier_test"].isNull());
    EXPECT_EQ(json["outlier_statistics"].toArray().size(), 0);
}

// The same points are tested at several values of alpha0, so that the critical value alone decides
// whether the displaced point is flagged. Both the limit in the report and the list of outliers
// must follow it.
TEST(FitJson, TheOutlierTestTakesItsSignificanceFromAlpha0)
{
    std::string text = "12\n";
    for (int k = 0; k < 12; ++k) {
        const double phi = k * 3.141592653589793 / 6 + 0.1;
        // The point with k = 4 lies at 10.01; the rest stay within 0.002 of 10.
        const double r = 10 + (k == 4 ? 0.01 : 0.001 * ((k * 7) % 5 - 2));
        text += std::to_string(3 + r * std::cos(phi)) + "," + std::to_string(2 + r * std::sin(phi)) + "\n";
    }
    struct Case {
        const char* alpha0;  // as typed, and as the report writes it
        const char* reported;
        double critical;     // z(1 - alpha0 / 2), from the normal tables
    };
    // A null alpha0 leaves the option out. That row must match the next one, which gives the
    // default explicitly.
    const Case cases[] = {
        {nullptr, "0.001", 3.290527},  // the default
        {"0.001", "0.001", 3.290527},
        {"0.002", "0.002", 3.090232},
        {"0.01", "0.01", 2.575829},
        {"0.05", "0.05", 1.959964},
    };
    // Gathers what was flagged over all the cases. The check at the end shows that the displaced
    // point was found at least once and no other point ever was.
    std::set<int> flaggedSomewhere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha0 != nullptr ? c.alpha0 : "default");
        std::vector<std::string> arguments = {"--shape", "circle", "--method", "orthogonal", "--sigma", "0.003"};
        if (c.alpha0 != nullptr)
            arguments.insert(arguments.end(), {"--alpha0", c.alpha0});
        arguments.insert(arguments.end(), {"--json", "-"});
        const CommandRun run = RunCommand(arguments, text);
        EXPECT_EQ(run.status, 0);
        const QJsonObject json = ParseObject(run.out);

        const std::vector<std::string> report = Strings(json["report"]);
        // Returns what follows the label in the first report line that starts with it, or an empty
        // string when there is none. The labels below include their padding, so only the number
        // remains. Without such a line std::stod throws, which fails the test.
        const auto line = [&](const std::string& start) {
            const auto found = std::find_if(report.begin(), report.end(),
                                            [&](const std::string& l) { return l.rfind(start, 0) == 0; });
            return found == report.end() ? std::string() : found->substr(start.size());
        };
        EXPECT_EQ(line("Significance of each outlier test  "), c.reported);
        EXPECT_NEAR(std::stod(line("Outlier test critical value        ")), c.critical, 1e-6);

        std::vector<int> expected;
        const QJsonArray standardized = json["standardized_residuals"].toArray();
        ASSERT_EQ(standardized.size(), 12);
        // The comparison is strict, as a point is flagged only when it lies beyond the limit. The
        // list is built in rising order of index, so it can be compared directly with the
        // command's.
        for (int i = 0; i < 12; ++i)
            if (std::fabs(standardized[i].toDouble()) > c.critical)
                expected.push_back(i);
        // One point beyond the limit at most, so that the search's one-at-
        // a-time order cannot differ from this plain comparison.
        ASSERT_LE(expected.size(), 1u);
        std::vector<int> outliers;
        for (const QJsonValue& index : json["outliers"].toArray())
            outliers.push_back(index.toInt());
        EXPECT_EQ(outliers, expected);
        flaggedSomewhere.insert(outliers.begin(), outliers.end());
        // Splits the cases by their limits: 2.575829 and 1.959964 lie below the residual of about
        // 2.9, while 3.090232 and 3.290527 lie above it.
        if (c.critical < 2.6) {
            EXPECT_EQ(outliers, (std::vector<int>{4}));
        } else {
            EXPECT_TRUE(outliers.empty());
        }
    }
    EXPECT_EQ(flaggedSomewhere, (std::set<int>{4}));
}

// Every significance --alpha takes has its critical value: with five points
// of a circle (2 degrees of freedom) it is -2 ln(alpha), as P(X > x) =
// exp(-x / 2) there.
TEST(FitJson, TheGlobalTestHoldsForATinySignificance)
{
    // The points lie within about a hundredth of a circle of radius 10. With sigma at its default
    // of 1 the statistic is tiny, so the test passes at each alpha.
    const std::string text = "5\n0,10.01\n10,0\n0,-10\n-9.99,0\n6,8\n";
    // From 1e-17 on, 1 - alpha is exactly 1 in a double, so a quantile taken from 1 - alpha would
    // be infinite. The expected values are finite: about 5.99 for 0.05 and about 1381.6 for
    // 1e-300.
    for (const char* alpha : {"0.05", "1e-17", "1e-20", "1e-300"}) {
        SCOPED_TRACE(alpha);
        const CommandRun run =
            RunCommand({"--shape", "circle", "--method", "orthogonal", "--alpha", alpha, "--json", "-"}, text);
        EXPECT_EQ(run.status, 0) << run.err;
        const QJsonObject test = ParseObject(run.out)["global_test"].toObject();
        EXPECT_EQ(test["degrees_of_freedom"].toInt(), 2);
        // A critical value that is not finite would be written as null, so its type is checked
        // before its size.
        ASSERT_TRUE(test["critical"].isDouble()) << run.out;
        const double expected = -2 * std::log(std::stod(alpha));
        // The tolerance is relative, since the expected values differ by a factor of more than
        // 200.
        EXPECT_NEAR(test["critical"].toDouble(), expected, 1e-12 * expected);
        EXPECT_TRUE(test["passed"].toBool(false));
    }
}

TEST(FitJson, NumbersReadBackToTheSameDouble)
{
    // The cases cover both zeros, fractions without an exact decimal, the smallest and largest
    // magnitudes, an exact power of two and an integer with more digits than a double can hold.
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            -2.5,
                            0.1 + 0.2,
                            1.0 / 3.0,
                            412345.678,
                            1e-300,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::ldexp(1.0, -44),
                            123456789012345678.0};
    for (const double value : cases) {
        const std::string text = JsonNumber(value);
        double back = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        // The number must use up the whole text; from_chars stops quietly at the first character
        // it cannot use.
        EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
        EXPECT_EQ(back, value) << text;
        // Needed for the zeros, because -0.0 == 0.0 holds and the comparison above cannot see a
        // lost sign.
        EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
        // And a JSON reader takes it as a number.
        const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]"));
        // The number stands in an array because a QJsonDocument holds an array or an object.
        ASSERT_TRUE(parsed.isArray()) << text;
        EXPECT_TRUE(parsed.array()[0].isDouble()) << text;
    }
    // JSON has no way to write NaN or infinity, so both become null and the document stays valid.
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "null");
}

TEST(FitJson, StringsAreAlwaysValidJson)
{
    struct Case {
        std::string text;
        std::string json;
    };
    // The length 9 is given because the string would otherwise end at its embedded zero. Two
    // literals are split before an "e", which a hex escape would take as another digit. Valid
    // UTF-8 passes through unescaped; in the invalid cases each bad byte gives one replacement
    // character, so the cut sequence of two bytes gives two.
    const Case cases[] = {
        {"Centre X", "\"Centre X\""},
        {"a \"quoted\" \\ b", "\"a \\\"quoted\\\" \\\\ b\""},
        {"tab\tnew\nline\rcr", "\"tab\\tnew\\nline\\rcr\""},
        {std::string("nul\0bell\a", 9), "\"nul\\u0000bell\\u0007\""},
        {"\x1b[31m", "\"\\u001b[31m\""},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80", "\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong
        // form, a surrogate.
        {"a\x80z", "\"a\\ufffdz\""},
        {"\xE2\x82", "\"\\ufffd\\ufffd\""},
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonString(c.text), c.json);
        // Qt's parser checks the expected text itself, so a mistake in the table cannot pass for
        // valid JSON.
        const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString("[" + c.json + "]"));
        EXPECT_TRUE(parsed.isArray()) << c.json;
    }
}

// The residuals and points of a large fit are formatted on several threads:
// the text is the one a single thread writes, in both layouts.
TEST(FitJson, ManyPointsGiveTheSameTextOnAnyNumberOfThreads)
{
    std::vector<double> residuals;
    std::vector<double> adjusted;
    // 70001 is divisible by neither 2 nor 5, so the points cannot be shared out evenly among those
    // threads. The residuals range over many magnitudes and so over many text lengths: the last
    // one is 633 - 488.5 = 144.5, while others are scaled down by up to 2^39.
    for (int i = 0; i < 70001; ++i) {
        residuals.push_back(std::ldexp(double(i % 977) - 488.5, -(i % 40)));
        adjusted.push_back(412345.678 + i * 1e-3);
        adjusted.push_back(-5712345.01 - i * 0.1);
    }
    // The result's settings say how many threads write it.
    const auto onThreads = [&](int threads) {
        // The result is put together by hand instead of fitted, so only the writing is tested. The
        // thread count is the one field that changes between calls; the fields are built anew each
        // time because they are moved into the result.
        FitResult::Fields fields;
        fields.shape = Circle;
        fields.status = FitStatus::Converged;
        fields.settings.threads = threads;
        fields.solution = {1, 2, 3};
        fields.residuals = std::make_shared<const std::vector<double>>(residuals);
        fields.adjusted = std::make_shared<const std::vector<double>>(adjusted);
        return FitResult(std::move(fields));
    };
    const std::string file = "a.txt";
    std::ostringstream one;
    WriteFitJson(one, onThreads(1), file);
    for (int threads : {2, 5, 0}) {
        std::ostringstream several;
        WriteFitJson(several, onThreads(threads), file);
        // Compared as a bool, because EXPECT_EQ would print both texts on a failure, and each has
        // 70001 points.
        ASSERT_TRUE(several.str() == one.str()) << threads << " threads";
    }
    const std::string text = one.str();
    // The whole object stands on one line that ends with the only line break, so a script can read
    // one result per line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    const QJsonObject json = ParseObject(text);
    ASSERT_EQ(json["residuals"].toArray().size(), 70001);
    // The last residual and a late point are read back by value, since equal texts alone would not
    // show that they are right. Point 66666 has its y at entry 133333 of the flat vector.
    EXPECT_EQ(json["residuals"].toArray()[70000].toDouble(), residuals[70000]);
    EXPECT_EQ(json["adjusted"].toArray()[66666].toArray()[1].toDouble(), adjusted[2 * 66666 + 1]);
}

// point_ids, used and variance_components: the points' names (their
// numbers from 1 without names), which were adjusted, and the groups'
// estimates; one group of Gander, Golub and Strebel's circle has the
// sigma sqrt(sum d^2 / 3) of the published circle's distances.
TEST(FitJson, PointsNamedUsedAndVarianceComponents)
{
    // Seven points as x and y in turn. The last, (30, 30), lies far from the circle and is left
    // out of the fit through data.used, so the sum below runs over the first six.
    const std::vector<double> points = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7, 30, 30};
    double sum = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        // The distance of a point from the known circle, with centre (4.7398, 2.9835) and radius
        // 4.7142. These have four decimals, which is why the sigma below is compared to 1e-4 and
        // not exactly.
        const double d = std::hypot(points[2 * i] - 4.7398, points[2 * i + 1] - 2.9835) - 4.7142;
        sum += d * d;
    }
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.varianceComponents = true;
    PointData data;
    data.used = {1, 1, 1, 1, 1, 1, 0};
    data.groups.assign(7, "all");
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::string> expected;
    };
    // Without names the points are numbered from 1. The quote in one name must be escaped in the
    // text and come back unchanged through the parser.
    const Case cases[] = {
        {{}, {"1", "2", "3", "4", "5", "6", "7"}},
        {{"A", "B", "C\"", "D", "E", "F", "G"}, {"A", "B", "C\"", "D", "E", "F", "G"}},
    };
    for (const Case& c : cases) {
        data.ids = c.ids;
        const FitResult result = Fit(points, data, Circle, 1, settings);
        ASSERT_TRUE(result.Solved()) << result.Report();
        std::ostringstream out;
        WriteFitJson(out, result, "p", AngleUnit::Radians);
        const QJsonObject json = ParseObject(out.str());
        EXPECT_EQ(Strings(json["point_ids"]), c.expected);
        const QJsonArray used = json["used"].toArray();
        // The point left out still has its entry, so this array stays in step with point_ids.
        ASSERT_EQ(used.size(), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(used[i].toBool(), i < 6) << i;
        const QJsonArray groups = json["variance_components"].toArray();
        ASSERT_EQ(groups.size(), 1);
        const QJsonObject group = groups[0].toObject();
        EXPECT_EQ(group["group"].toString(), QStringLiteral("all"));
        // The group was given to all seven points but counts only the six adjusted ones. Its
        // redundancy is then 6 - 3 = 3, the divisor in the expected sigma.
        EXPECT_EQ(group["points"].toInt(), 6);
        EXPECT_NEAR(group["redundancy"].toDouble(), 3, 1e-9);
        EXPECT_NEAR(group["sigma"].toDouble(), std::sqrt(sum / 3), 1e-4);
    }
    // The groups are still set in the data, so null here shows that the setting decides and not
    // the presence of groups.
    settings.varianceComponents = false;
    std::ostringstream plain;
    WriteFitJson(plain, Fit(points, data, Circle, 1, settings), "p", AngleUnit::Radians);
    EXPECT_TRUE(ParseObject(plain.str())["variance_components"].isNull());
}

} // namespace
