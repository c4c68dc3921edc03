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

struct Dataset {
    const char* name;
    FitShape figure;
    std::vector<double> points;
};

// One small set per figure, each taking more than one iteration so that
// every part of the report has something to say.
const std::vector<Dataset>& Datasets()
{
    static const std::vector<Dataset> datasets = {
        {"line", Line, {0, 0, 1, 0, 2, 3}},
        {"circle", Circle, {2, 0, 0, 2, -2, 0, 0, -2, 1.5, 1.5}},
        {"ellipse", Ellipse, PerturbedEllipse()},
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

TEST(ReportGolden, EveryFigureAtEveryVerbosity)
{
    const bool update = std::getenv("HALVEMORRIN_UPDATE_GOLDEN") != nullptr;
    for (const Dataset& dataset : Datasets()) {
        for (const int verbosity : {0, 1, 2, 3}) {
            const std::string file = std::string(dataset.name) + "-v" + std::to_string(verbosity) + ".txt";
            SCOPED_TRACE(file);
            std::ostringstream report;
            auto engine = CreateBestFit(dataset.figure, report);
            std::vector<double> points = dataset.points;
            FitData request;
            request.pointCount = std::int32_t(points.size() / 2);
            request.points = points.data();
            request.verbosity = verbosity;
            FitData result;
            ASSERT_TRUE(engine->Solve(request, result));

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
