#include "engine/BestFitEllipse.h"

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
    EXPECT_EQ(ValueAfter(run.lines, "Iterations until convergence       "), "7");
    EXPECT_EQ(ValueAfter(run.lines, "Adj. ellipse semi-major axis       "), "10.000000");
    EXPECT_EQ(ValueAfter(run.lines, "Adj. ellipse semi-minor axis       "), "5.000000");
    EXPECT_EQ(ValueAfter(run.lines, "Adj. ellipse rotation              "), "0.000000");
    EXPECT_EQ(ValueAfter(run.lines, "Variance                           "), "0.000000");
}

TEST(BestFitEllipse, ReportOfARotatedEllipseAtVerbosityOne)
{
    const auto run = RunFit(Ellipse, EightPoints(3, 2, 10, 5, 30 * kPi / 180), 1);
    ASSERT_TRUE(run.solved);
    const std::vector<std::string> expected = {
        "Global check of the adjustment     ***PASSES***",
        "Check of the evaluated unknowns    ***PASSES***",
        "Number of observations             8",
        "Number of unknowns                 5",
        "Degrees of freedom                 3",
        "Iterations until convergence       6",
        "Variance                           0.000000",
        "Std. dev. observation unit weight  0.000000",
        "***********************************",
        "Adj. ellipse centre X              3.000000",
        "Adj. ellipse centre Y              2.000000",
        "Adj. ellipse semi-major axis       10.000000",
        "Adj. ellipse semi-minor axis       5.000000",
        "Adj. ellipse rotation              0.523599",
    };
    EXPECT_EQ(run.lines, expected);
}

TEST(BestFitEllipse, PerturbedPointsFit)
{
    const auto run = RunFit(Ellipse, EightPoints(3, 2, 10, 5, 30 * kPi / 180, 1.01, 0.99), 1);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(ValueAfter(run.lines, "Iterations until convergence       "), "9");
    EXPECT_EQ(ValueAfter(run.lines, "Adj. ellipse semi-major axis       "), "9.939742");
    EXPECT_EQ(ValueAfter(run.lines, "Adj. ellipse semi-minor axis       "), "5.027091");
    EXPECT_EQ(ValueAfter(run.lines, "Adj. ellipse rotation              "), "0.523599");
    EXPECT_EQ(ValueAfter(run.lines, "Variance                           "), "0.010817");
    EXPECT_EQ(ValueAfter(run.lines, "Std. dev. observation unit weight  "), "0.104006");
    EXPECT_EQ(ValueAfter(run.lines, "Global check of the adjustment     ***"), "PASSES***");
    EXPECT_EQ(ValueAfter(run.lines, "Check of the evaluated unknowns    ***"), "PASSES***");
}

// Gives the tests the model's Normalise on values of their choosing.
class NormaliseProbe : public BestFitEllipse {
public:
    NormaliseProbe()
        : BestFitEllipse(sink_)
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
    std::ostringstream sink_;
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

} // namespace
