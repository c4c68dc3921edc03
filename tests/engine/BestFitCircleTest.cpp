/*
 * Fits circles to small point sets whose answers are known and compares the centre, radius,
 * statistics and adjusted points with them. Points travel as a flat list of x, y pairs into
 * RunFit, and the returned run holds the unknowns in the order centre x, centre y, radius. Each
 * test asserts that the fit was solved before it reads any of these.
 */
#include "engine/models/BestFitCircle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ReportTestSupport.h"

namespace {

// Four points lie exactly on the circle of radius 2 about the origin; the fifth, at distance
// 2.1213, pulls the fit towards itself.
const std::vector<double> kFivePoints = {2, 0, 0, 2, -2, 0, 0, -2, 1.5, 1.5};

// Points every 30 degrees about the origin, even ones at inner and odd ones at outer, so the two
// distances balance around their mean.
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
    // These lie exactly 2 from (10, 5), so the first increment is zero and one iteration suffices.
    const auto run = RunFit(Circle, {12, 5, 10, 7, 8, 5, 10, 3}, 2);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.lines[1], "Provisionals:    [3,1]((10),(5),(2))");
    EXPECT_EQ(run.result.iterations, 1);
    EXPECT_EQ(run.result.variance, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.Residual(i), 0);
}

// The report of these points is golden/circle-v*.txt.
TEST(BestFitCircle, FivePointsOnAndOffTheCircle)
{
    const auto run = RunFit(Circle, kFivePoints, 1);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.result.iterations, 5);
    EXPECT_EQ(run.result.degreesOfFreedom, 2);
    // The values as the report prints them, to six decimals.
    EXPECT_NEAR(run.Unknown(0), 0.024496, 5e-7);
    // The points are symmetric about y = x, so both centre coordinates agree.
    EXPECT_NEAR(run.Unknown(1), 0.024496, 5e-7);
    EXPECT_NEAR(run.Unknown(2), 2.016226, 5e-7);
    EXPECT_NEAR(run.result.variance, 0.004149, 5e-7);
    EXPECT_NEAR(run.result.stdDev, 0.064414, 5e-7);
    EXPECT_TRUE(run.result.globalCheckPassed);
    EXPECT_TRUE(run.result.unknownsCheckPassed);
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

// Both cases average radius 100, with points 0.2 or 0.05 off it. A quarter of the offset leaves
// about a sixteenth of the second-order misclosure, enough to turn failure into a pass.
TEST(BestFitCircle, GlobalCheckSeesTheSecondOrderMisclosure)
{
    struct Case {
        double inner, outer;
        bool passes;
    };
    for (const Case c : {Case{99.8, 100.2, false}, Case{99.95, 100.05, true}}) {
        const auto run = RunFit(Circle, TwelvePoints(c.inner, c.outer), 1);
        ASSERT_TRUE(run.solved);
        EXPECT_EQ(run.result.iterations, 3) << c.inner;
        EXPECT_EQ(bool(run.result.globalCheckPassed), c.passes) << c.inner;
    }
}

} // namespace
