#include "engine/models/BestFitEllipse.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ReportTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;

// (xc + a cos phi cos t - b sin phi sin t, yc + a cos phi sin t + b sin phi cos t)
// at phi = 0, 45, ..., 315 degrees; every second point optionally pushed
// out by `out` and the others pulled in by `in`.
std::vector<double> EightPoints(double xc, double yc, double a, double b, double t,
                                double out = 1, double in = 1)
{
    std::vector<double> points;
    for (int k = 0; k < 8; ++k) {
        const double phi = k * 45 * kPi / 180;
        const double f = k % 2 == 1 ? out : in;
        const double u = f * a * std::cos(phi);
        const double w = f * b * std::sin(phi);
        points.push_back(xc + u * std::cos(t) - w * std::sin(t));
        points.push_back(yc + u * std::sin(t) + w * std::cos(t));
    }
    return points;
}

TEST(BestFitEllipse, AxisParallelEllipseIsTurnedBack)
{
    const auto run = RunFit(Ellipse, EightPoints(0, 0, 10, 5, 0), 2);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.lines[1], "Provisionals:    [5,1]((0),(0),(10),(5),(0.463648))");
    EXPECT_EQ(run.result.iterations, 7);
    EXPECT_NEAR(run.Unknown(0), 0, 5e-7);
    EXPECT_NEAR(run.Unknown(1), 0, 5e-7);
    EXPECT_NEAR(run.Unknown(2), 10, 5e-7);
    EXPECT_NEAR(run.Unknown(3), 5, 5e-7);
    EXPECT_NEAR(run.Unknown(4), 0, 5e-7);
    EXPECT_NEAR(run.result.variance, 0, 5e-7);
}

TEST(BestFitEllipse, RotatedEllipse)
{
    const auto run = RunFit(Ellipse, EightPoints(3, 2, 10, 5, 30 * kPi / 180), 1);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.result.iterations, 6);
    EXPECT_EQ(run.result.degreesOfFreedom, 3);
    const double expected[5] = {3, 2, 10, 5, 0.523599};
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(run.Unknown(j), expected[j], 5e-7) << j;
    EXPECT_NEAR(run.result.variance, 0, 5e-7);
    EXPECT_TRUE(run.result.globalCheckPassed);
    EXPECT_TRUE(run.result.unknownsCheckPassed);
}

// The report of these points is golden/ellipse-v*.txt.
TEST(BestFitEllipse, PerturbedPointsFit)
{
    const auto run = RunFit(Ellipse, EightPoints(3, 2, 10, 5, 30 * kPi / 180, 1.01, 0.99), 1);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.result.iterations, 9);
    // The values as the report prints them, to six decimals.
    const double expected[5] = {3, 2, 9.939742, 5.027091, 0.523599};
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(run.Unknown(j), expected[j], 5e-7) << j;
    EXPECT_NEAR(run.result.variance, 0.010817, 5e-7);
    EXPECT_NEAR(run.result.stdDev, 0.104006, 5e-7);
    EXPECT_TRUE(run.result.globalCheckPassed);
    EXPECT_TRUE(run.result.unknownsCheckPassed);
}

// Gives the tests the model's Normalise on values of their choosing.
class NormaliseProbe : public BestFitEllipse {
public:
    NormaliseProbe()
        : BestFitEllipse(m_sink)
    {
    }
    std::vector<double> Run(double a, double b, double t)
    {
        unknownVector(2, 0) = a;
        unknownVector(3, 0) = b;
        unknownVector(4, 0) = t;
        Normalise();
        return {unknownVector(2, 0), unknownVector(3, 0), unknownVector(4, 0)};
    }

private:
    std::ostringstream m_sink;
};

TEST(BestFitEllipse, Normalise)
{
    struct Case {
        double a, b, t;
        double wantA, wantB, wantT;
    };
    const Case cases[] = {
        {4, 10, 0.785398, 10, 4, 0.785398 - 1.57079632679 + 6.28318530718},
        {10, 4, -1, 10, 4, 5.28318530718},
        {10, 4, 7, 10, 4, 0.71681469282},
        {10, 4, -5e-10, 10, 4, 5e-10},
        {5, 5.000000000001, 0.3, 5, 5.000000000001, 0.3},
        {10, 4, 6.28318530718, 10, 4, 0},
        {10, 4, -6.28318530718, 10, 4, 6.28318530718},
        // Swapping at a small rotation wraps back into the turn.
        {4, 10, 0.5, 10, 4, 0.5 - 1.57079632679 + 6.28318530718},
    };
    for (const auto& c : cases) {
        NormaliseProbe probe;
        const auto got = probe.Run(c.a, c.b, c.t);
        EXPECT_EQ(got[0], c.wantA) << c.t;
        EXPECT_EQ(got[1], c.wantB) << c.t;
        EXPECT_NEAR(got[2], c.wantT, 1e-11) << c.t;
    }
}

TEST(BestFitEllipse, NormaliseFinishesOnAHugeRotation)
{
    NormaliseProbe probe;
    const auto got = probe.Run(10, 4, 1e300);
    EXPECT_GE(got[2], 0);
    EXPECT_LT(got[2], 6.28318530718);
}

// The weights make each weighted residual about the point's distance from
// the figure, so the standard deviation of unit weight is a length: points
// pushed off the figure along its normal by d, alternately out and in, give
// about d * sqrt(n / (n - u)), whatever the figure's size.
TEST(ConditionWeights, TheStandardDeviationIsTheDistanceOffTheFigure)
{
    const struct {
        const char* what;
        FitShape figure;
        double xc, yc, a, b, t;
        double d;
    } cases[] = {
        {"circle", Circle, 0, 0, 100, 100, 0, 0.2},
        {"small circle", Circle, -4, 7, 2, 2, 0, 0.01},
        {"ellipse", Ellipse, 3, 2, 10, 5, 0.5, 0.01},
        {"large flat ellipse", Ellipse, 500, -300, 400, 60, 2.2, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr int n = 16;
        std::vector<double> points;
        for (int k = 0; k < n; ++k) {
            const double phi = 2 * kPi * k / n;
            // On the axes' frame: the point, and its normal (cos phi / a, sin phi / b).
            const double u = c.a * std::cos(phi);
            const double w = c.b * std::sin(phi);
            double nu = std::cos(phi) / c.a;
            double nw = std::sin(phi) / c.b;
            const double length = std::hypot(nu, nw);
            const double offset = (k % 2 == 0 ? 1 : -1) * c.d;
            const double pu = u + offset * nu / length;
            const double pw = w + offset * nw / length;
            points.push_back(c.xc + pu * std::cos(c.t) - pw * std::sin(c.t));
            points.push_back(c.yc + pu * std::sin(c.t) + pw * std::cos(c.t));
        }
        const auto run = RunFit(c.figure, points, 0);
        ASSERT_TRUE(run.solved);
        const double expected = c.d * std::sqrt(double(n) / (n - run.result.unknownCount));
        EXPECT_NEAR(run.result.stdDev, expected, 0.05 * expected);
    }
}

} // namespace
