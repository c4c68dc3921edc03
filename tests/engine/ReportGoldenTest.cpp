// The report's text, pinned per figure and verbosity: each case's report is
// compared with a file under golden/. The files are what the program has
// always written; a change to one is a change of the report users read and
// compare, not a detail of the implementation.
//
// A number written in general notation below 1e-7 in size (the last,
// vanishing increment; residuals and misclosures of points that fit
// exactly) is rounding noise: its digits change with the order of the sums,
// so on both sides it is read as 0. Everything else must match byte for byte.
//
// To write the files anew (only for an intended change of the report):
//   HALVEMORRIN_UPDATE_GOLDEN=1 build/release/tests/engine/engine_tests --gtest_filter='ReportGolden*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/ReportTestSupport.h"

namespace {

const std::string kGoldenFolder = HALVEMORRIN_GOLDEN_REPORTS;

constexpr double kPi = 3.141592653589793;

// The ellipse (3, 2), a = 10, b = 5, turned by 30 degrees, at every 45
// degrees, every second point 1 % further out and the others 1 % in.
std::vector<double> PerturbedEllipse()
{
    std::vector<double> points;
    const double t = 30 * kPi / 180;
    for (int k = 0; k < 8; ++k) {
        const double phi = k * 45 * kPi / 180;
        const double f = k % 2 == 1 ? 1.01 : 0.99;
        const double u = f * 10 * std::cos(phi);
        const double w = f * 5 * std::sin(phi);
        points.push_back(3 + u * std::cos(t) - w * std::sin(t));
        points.push_back(2 + u * std::sin(t) + w * std::cos(t));
    }
    return points;
}

// The line 0.5 x + 3 at x = 0..11, every point off by a few hundredths in
// a fixed pattern, and points 4 and 9 (from 1) moved across it by many
// times that: two points for the data snooping to find, one after the other.
std::vector<double> LineWithTwoOutliers()
{
    std::vector<double> points;
    for (int k = 0; k < 12; ++k) {
        double y = 0.5 * k + 3 + 0.01 * ((k * 7) % 5 - 2);
        if (k == 3)
            y += 0.25;
        if (k == 8)
            y -= 0.15;
        points.push_back(k);
        points.push_back(y);
    }
    return points;
}

// The circle (1, -2), r = 10, at every 30 degrees, off radially by a few
// hundredths in a fixed pattern, and point 5 (from 1) 0.2 further out.
std::vector<double> CircleWithOneOutlier()
{
    std::vector<double> points;
    for (int k = 0; k < 12; ++k) {
        const double phi = k * 30 * kPi / 180;
        double r = 10 + 0.01 * ((k * 3) % 5 - 2);
        if (k == 4)
            r += 0.2;
        points.push_back(1 + r * std::cos(phi));
        points.push_back(-2 + r * std::sin(phi));
    }
    return points;
}

// A noisy arc of a nearly circular ellipse, on which plain Gauss-Newton
// increments overshoot: the orthogonal method halves some of them.
std::vector<double> OvershootingEllipseArc()
{
    return {7.822,  14.583, -3.896, 8.953,  2.499,  14.517, -4.394, 6.855,  -4.180, 6.374,  0.746,  14.246,
            -1.254, 13.125, -0.284, 13.500, -2.293, 11.378, -0.558, 13.495, 11.857, 11.146, -4.611, 4.585,
            4.299,  14.560, 6.190,  14.445, -3.595, 9.756,  0.958,  13.902, 4.541,  14.941, 12.017, 11.161,
            0.502,  13.859, 0.649,  14.314, -2.673, 11.007, 10.693, 12.737, -0.230, 13.081, 13.696, 9.353,
            -2.370, 10.740, 7.326,  14.431};
}

FitOptions Orthogonal(double sigma)
{
    FitOptions options;
    options.method = FitMethod::Orthogonal;
    options.aprioriSigma = sigma;
    return options;
}

struct Dataset {
    const char* name;
    FitShape figure;
    std::vector<double> points;
    FitOptions options;
    bool solves;
};

// One small set per figure and method, each taking more than one iteration
// so that every part of the report has something to say, and per method one
// set that has no solution.
const std::vector<Dataset>& Datasets()
{
    static const std::vector<Dataset> datasets = {
        {"line", Line, {0, 0, 1, 0, 2, 3}, FitOptions(), true},
        {"circle", Circle, {2, 0, 0, 2, -2, 0, 0, -2, 1.5, 1.5}, FitOptions(), true},
        {"ellipse", Ellipse, PerturbedEllipse(), FitOptions(), true},
        // A point on the provisional centre has an infinite weight.
        {"nosolution-circle", Circle, {2, 0, 0, 2, -2, 0, 0, -2, 0, 0}, FitOptions(), false},
        {"orthogonal-line", Line, LineWithTwoOutliers(), Orthogonal(0.01), true},
        {"orthogonal-circle", Circle, CircleWithOneOutlier(), Orthogonal(0.01), true},
        {"orthogonal-ellipse", Ellipse, OvershootingEllipseArc(), Orthogonal(0.05), true},
        {"orthogonal-nosolution-circle", Circle, {0, 0, 1, 2, 2, 4, 3, 6, 4, 8}, Orthogonal(1), false},
    };
    return datasets;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text with rounding noise read as 0 (see the top of the file).
std::string WithoutNoise(const std::string& text)
{
    static const std::regex tiny(R"((^|[^0-9.e+-])-?[0-9](\.[0-9]+)?e-(0[89]|[1-9][0-9]+))");
    return std::regex_replace(text, tiny, "$010");  // group 1, then "0"
}

// The first line where the two differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    const std::vector<std::string> a = SplitLines(expected);
    const std::vector<std::string> b = SplitLines(actual);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i] : "<none>";
        const std::string right = i < b.size() ? b[i] : "<none>";
        if (left != right)
            return "line " + std::to_string(i + 1) + ":\n  golden: " + left + "\n  now:    " + right;
    }
    return "the line ends differ";
}

TEST(ReportGolden, EveryFigureAndMethodAtEveryVerbosity)
{
    const bool update = std::getenv("HALVEMORRIN_UPDATE_GOLDEN") != nullptr;
    for (const Dataset& dataset : Datasets()) {
        for (const int verbosity : {0, 1, 2, 3}) {
            const std::string file = std::string(dataset.name) + "-v" + std::to_string(verbosity) + ".txt";
            SCOPED_TRACE(file);
            std::ostringstream report;
            auto engine = CreateBestFit(dataset.figure, report, dataset.options);
            std::vector<double> points = dataset.points;
            FitData request;
            request.pointCount = std::int32_t(points.size() / 2);
            request.points = points.data();
            request.verbosity = verbosity;
            FitData result;
            ASSERT_EQ(engine->Solve(request, result), dataset.solves);

            const std::string path = kGoldenFolder + "/" + file;
            if (update) {
                std::ofstream(path, std::ios::binary) << report.str();
                continue;
            }
            const std::string golden = ReadText(path);
            ASSERT_FALSE(golden.empty()) << "missing " << path;
            EXPECT_TRUE(WithoutNoise(report.str()) == WithoutNoise(golden))
                << FirstDifference(WithoutNoise(golden), WithoutNoise(report.str()));
        }
    }
}

TEST(ReportGolden, NoiseIsOnlyWhatRoundsAway)
{
    EXPECT_EQ(WithoutNoise("[3,1]((1.5e-13),(-2e-08),(3.7e-07))"), "[3,1]((0),(0),(3.7e-07))");
    EXPECT_EQ(WithoutNoise("[2](-4.44089e-16,0.5)"), "[2](0,0.5)");
    // Fixed notation and large exponents are never noise.
    EXPECT_EQ(WithoutNoise("Variance                           0.000000"),
              "Variance                           0.000000");
    EXPECT_EQ(WithoutNoise("[1](1e+10)"), "[1](1e+10)");
}

} // namespace
