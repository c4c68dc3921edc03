// A point's name in the report's list of outliers is the user's text, of
// any length: the statistic after it stays a number of its own that a
// reader (or a script splitting at blanks) can take apart from the name.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Fit.h"
#include "engine/FitResult.h"
#include "engine/PointData.h"

namespace {

// Twelve points on a circle of radius 10 with a small alternating error,
// the sixth of them 0.3 off: at sigma 0.005 the outlier test flags it alone.
std::vector<double> CircleWithOneGrossPoint()
{
    std::vector<double> points;
    for (int i = 0; i < 12; ++i) {
        const double t = 2 * M_PI * i / 12;
        const double r = 10 + (i % 2 == 0 ? 0.004 : -0.004) + (i == 5 ? 0.3 : 0);
        points.insert(points.end(), {r * std::cos(t), r * std::sin(t)});
    }
    return points;
}

// The report's line that begins with `start`, empty when there is none.
std::string LineStarting(const std::string& report, const std::string& start)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, start.size(), start) == 0)
            return line;
    return {};
}

TEST(ReportPointNames, AnOutliersStatisticStandsApartFromAnyName)
{
    // Names whose label "Outlier: point 6 (...)" falls short of the value
    // column, fills it exactly, and runs beyond it.
    const std::vector<std::string> names = {
        "P6", std::string(15, 'n'), std::string(16, 'n'), std::string(17, 'n'),
        "a name with blanks, commas and more blanks than the column has",
    };
    const std::vector<double> points = CircleWithOneGrossPoint();
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = 0.005;
    for (const std::string& name : names) {
        PointData data;
        for (int i = 0; i < 12; ++i)
            data.ids.push_back(i == 5 ? name : "Q" + std::to_string(i));
        const FitResult result = Fit(points, data, Circle, 1, settings);
        ASSERT_TRUE(result.Solved()) << result.Report();
        ASSERT_EQ(result.Outliers(), (std::vector<std::int32_t>{5})) << result.Report();
        const std::string label = "Outlier: point 6 (" + name + ")";
        const std::string line = LineStarting(result.Report(), label);
        ASSERT_FALSE(line.empty()) << result.Report();
        // The value column starts at 35 as long as the label leaves room.
        const std::size_t valueAt = label.size() < 35 ? 35 : label.size() + 1;
        ASSERT_GT(line.size(), valueAt) << line;
        EXPECT_EQ(line.substr(label.size(), valueAt - label.size()), std::string(valueAt - label.size(), ' '))
            << line;
        const double shown = std::stod(line.substr(valueAt));
        EXPECT_NEAR(shown, result.OutlierStatistics().at(0), 1e-6 * std::fabs(shown)) << line;
    }
}

} // namespace
