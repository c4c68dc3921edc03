// The orthogonal line with its bearing held or tested, against the closed
// form of the best line of a given direction: it passes through the
// centroid, and its sum of squares is that of the offsets across it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/DesignValues.h"
#include "engine/Fit.h"
#include "engine/FitResult.h"

namespace {

const std::vector<double> kLine = {0, 0.1, 1, 0.9, 2, 2.3, 3, 2.8, 4, 4.2, 5, 4.9, 6, 6.3};

FitSettings Orthogonal()
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    return settings;
}

// The line of bearing b through the centroid: its sum of squared offsets,
// each cos b (x - x0) - sin b (y - y0).
struct FixedDirection {
    double x0 = 0, y0 = 0, omega = 0;
};
FixedDirection BestOfDirection(const std::vector<double>& points, double b)
{
    FixedDirection best;
    const std::size_t n = points.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        best.x0 += points[2 * i] / double(n);
        best.y0 += points[2 * i + 1] / double(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double d = std::cos(b) * (points[2 * i] - best.x0) - std::sin(b) * (points[2 * i + 1] - best.y0);
        best.omega += d * d;
    }
    return best;
}

TEST(HeldBearingTest, HeldBearingIsTheBestLineOfThatDirection)
{
    const std::size_t n = kLine.size() / 2;
    // Radians, not degrees: 0.25 rad and 1.3 rad are far from 0.25 and 1.3
    // degrees; 2.9 runs north-north-west.
    for (const double b : {0.25, 1.3, 2.9}) {
        FitSettings settings = Orthogonal();
        settings.designValues[Line].held[DesignValues::kLineBearing] = b;
        const FitResult fit = Fit(kLine, Line, 1, settings);
        ASSERT_EQ(fit.Status(), FitStatus::Converged) << fit.Report();
        const FixedDirection best = BestOfDirection(kLine, b);
        ASSERT_TRUE(fit.BearingOfLine().has_value());
        const LineBearing& line = *fit.BearingOfLine();
        EXPECT_EQ(line.bearing, b);
        EXPECT_EQ(line.bearingStdDev, 0);
        EXPECT_EQ(fit.DegreesOfFreedom(), std::int32_t(n - 1));
        EXPECT_NEAR(fit.Variance() * double(fit.DegreesOfFreedom()), best.omega, 1e-10 * (1 + best.omega));
        EXPECT_NEAR(line.pointX, best.x0, 1e-10);
        EXPECT_NEAR(line.pointY, best.y0, 1e-10);
        // The offset alone is adjusted: the mean of n offsets.
        const double s0 = std::sqrt(best.omega / double(n - 1));
        EXPECT_NEAR(line.offsetStdDev, s0 / std::sqrt(double(n)), 1e-10);
        // m = cot b, exactly held: no standard deviation.
        EXPECT_NEAR(fit.Solution()[0], std::cos(b) / std::sin(b), 1e-12 * (1 + std::fabs(fit.Solution()[0])));
        EXPECT_NEAR(fit.Solution()[1], best.y0 - best.x0 * std::cos(b) / std::sin(b), 1e-9);
        EXPECT_EQ(fit.StdDevs()[0], 0);
        EXPECT_NE(fit.Report().find("Held line bearing"), std::string::npos) << fit.Report();
    }
}

// The test of a bearing: the free bearing's difference from it in units of
// its standard deviation, and the F test of holding it, (Omega held - Omega)
// / (Omega / f), with Omega held from the closed form; a bearing near 0
// against one near pi is a small difference across north.
TEST(HeldBearingTest, TestedBearingComparesTheFreeLineWithTheHeldOne)
{
    const FitResult free = Fit(kLine, Line, 0, Orthogonal());
    ASSERT_EQ(free.Status(), FitStatus::Converged);
    const LineBearing freeLine = *free.BearingOfLine();
    const double freeOmega = free.Variance() * double(free.DegreesOfFreedom());
    const double f = double(free.DegreesOfFreedom());
    for (const double value : {0.7, 0.8, freeLine.bearing}) {
        FitSettings settings = Orthogonal();
        settings.designValues[Line].tested[DesignValues::kLineBearing] = value;
        const FitResult fit = Fit(kLine, Line, 1, settings);
        ASSERT_EQ(fit.Status(), FitStatus::Converged) << fit.Report();
        ASSERT_EQ(fit.DesignTests().size(), 1u);
        const DesignTest& test = fit.DesignTests()[0];
        EXPECT_EQ(test.unknown, DesignValues::kLineBearing);
        EXPECT_NEAR(test.difference, freeLine.bearing - value, 1e-12);
        EXPECT_NEAR(test.stdDev, freeLine.bearingStdDev, 1e-15);
        const double heldOmega = BestOfDirection(kLine, value).omega;
        EXPECT_NEAR(test.f, (heldOmega - freeOmega) / (freeOmega / f), 1e-6 * (1 + test.f));
        EXPECT_NE(fit.Report().find("Design value line bearing"), std::string::npos) << fit.Report();
    }
    // Points along north: bearings just east and just west of it.
    const std::vector<double> north = {0.01, 0, -0.01, 1, 0.02, 2, -0.02, 3, 0.0, 4};
    const FitResult northFree = Fit(north, Line, 0, Orthogonal());
    ASSERT_EQ(northFree.Status(), FitStatus::Converged);
    FitSettings settings = Orthogonal();
    const double pi = std::acos(-1.0);
    settings.designValues[Line].tested[DesignValues::kLineBearing] = pi - 0.001;
    const FitResult fit = Fit(north, Line, 0, settings);
    ASSERT_EQ(fit.DesignTests().size(), 1u);
    const double b = northFree.BearingOfLine()->bearing;
    const double expected = b < pi / 2 ? b + 0.001 : b - (pi - 0.001);
    EXPECT_NEAR(fit.DesignTests()[0].difference, expected, 1e-12);
    EXPECT_LT(std::fabs(fit.DesignTests()[0].difference), 0.1);
}

} // namespace
