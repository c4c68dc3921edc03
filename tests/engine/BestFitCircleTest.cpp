#include "engine/BestFitCircle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ReportTestSupport.h"

namespace {

const std::vector<double> kFivePoints = {2, 0, 0, 2, -2, 0, 0, -2, 1.5, 1.5};

std::vector<double> TwelvePoints(double inner, double outer)
{
    std::vector<double> points;
    for (int k = 0; k < 12; ++k) {
        const double angle = k * 30 * 3.141592653589793 / 180;
        const double distance = k % 2 == 0 ? inner : outer;
        points.push_back(distance * std::cos(angle));
        points.push_back(distance * std::sin(angle));
    }
    return points;
}

TEST(BestFitCircle, ProvisionalValuesThatAlreadySolve)
{
    const auto run = RunFit(Circle, {12, 5, 10, 7, 8, 5, 10, 3}, 2);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.lines[1], "Provisionals:    [3,1]((10),(5),(2))");
    EXPECT_EQ(ValueAfter(run.lines, "Iterations until convergence       "), "1");
    EXPECT_EQ(ValueAfter(run.lines, "Variance                           "), "0.000000");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.Residual(i), 0);
}

TEST(BestFitCircle, FivePointReportAtVerbosityOne)
{
    const auto run = RunFit(Circle, kFivePoints, 1);
    ASSERT_TRUE(run.solved);
    const std::vector<std::string> expected = {
        "Global check of the adjustment     ***PASSES***",
        "Check of the evaluated unknowns    ***PASSES***",
        "Number of observations             5",
        "Number of unknowns                 3",
        "Degrees of freedom                 2",
        "Iterations until convergence       5",
        "Variance                           0.004149",
        "Std. dev. observation unit weight  0.064414",
        "***********************************",
        "Adj. circle centre X               0.024496",
        "Adj. circle centre Y               0.024496",
        "Adj. circle radius                 2.016226",
    };
    EXPECT_EQ(run.lines, expected);
}

TEST(BestFitCircle, AdjustedPointsMoveRadiallyOntoTheCircle)
{
    const auto run = RunFit(Circle, kFivePoints);
    ASSERT_TRUE(run.solved);
    const double a = run.Unknown(0), b = run.Unknown(1), r = run.Unknown(2);
    for (int i = 0; i < 5; ++i) {
        const double x = kFivePoints[2 * i], y = kFivePoints[2 * i + 1];
        const double ax = run.adjusted[2 * i], ay = run.adjusted[2 * i + 1];
        // On the circle to within the second-order misclosure of the
        // first-order correction (the fifth point is 0.06 off the circle).
        EXPECT_NEAR(std::hypot(ax - a, ay - b), r, 2e-3) << "point " << i;
        // Along the line through the centre: the cross product vanishes.
        EXPECT_NEAR((x - a) * (ay - b) - (y - b) * (ax - a), 0, 1e-9) << "point " << i;
    }
}

TEST(BestFitCircle, GlobalCheckSeesTheSecondOrderMisclosure)
{
    struct Case {
        double inner, outer;
        const char* verdict;
    };
    for (const Case c : {Case{99.8, 100.2, "FAILS***"}, Case{99.95, 100.05, "PASSES***"}}) {
        const auto run = RunFit(Circle, TwelvePoints(c.inner, c.outer), 1);
        ASSERT_TRUE(run.solved);
        EXPECT_EQ(ValueAfter(run.lines, "Iterations until convergence       "), "3") << c.inner;
        EXPECT_EQ(ValueAfter(run.lines, "Global check of the adjustment     ***"), c.verdict)
            << c.inner;
    }
}

} // namespace
