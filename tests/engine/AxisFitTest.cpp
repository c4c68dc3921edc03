// The axis through a stack of centres, checked against the textbook
// weighted straight line written out here (sums about the origin, not the
// engine's centred normal equations) and against a simulation of its
// covariance.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/AxisFit.h"

namespace {

// x = x0 + slope z by weighted least squares: the closed form of the
// normal equations about z = 0, with the a priori variances 1 / weight.
struct TextbookLine {
    double slope = 0;
    double intercept = 0;
    // Both variances hold for a variance of unit weight of 1. With weights 1 / sigma² they are
    // final; with unit weights they still have to be multiplied by the variance estimated from the
    // residuals.
    double slopeVariance = 0;
    double interceptVariance = 0;
};

// The three vectors run in parallel, one entry per centre, and need at least two different
// heights, or d is zero. For z = {0, 10}, x = {1, 2} and unit weights: s = 2, sz = 10, szz = 100,
// sx = 3, szx = 20, so d = 100, the slope is (40 - 30) / 100 = 0.1 and the intercept (300 - 200) /
// 100 = 1.
TextbookLine TextbookFit(const std::vector<double>& z, const std::vector<double>& x, const std::vector<double>& w)
{
    double s = 0, sz = 0, szz = 0, sx = 0, szx = 0;
    for (std::size_t i = 0; i < z.size(); ++i) {
        s += w[i];
        sz += w[i] * z[i];
        szz += w[i] * z[i] * z[i];
        sx += w[i] * x[i];
        szx += w[i] * z[i] * x[i];
    }
    // With heights around 100 and a spread of a few units the two products nearly cancel, which
    // costs some digits; the intercepts, extrapolated down to z = 0, are therefore compared with
    // wider tolerances than the slopes.
    const double d = s * szz - sz * sz;
    TextbookLine line;
    line.slope = (s * szx - sz * sx) / d;
    line.intercept = (szz * sx - sz * szx) / d;
    line.slopeVariance = s / d;
    line.interceptVariance = szz / d;
    return line;
}

// Each row is z, x, y, sigmaX, sigmaY, correlation. The tests that need correlated centres
// overwrite the zeros in the last column.
std::vector<AxisCentre> Stack()
{
    // Heights far from zero, unequal spacing and unequal precision.
    return {
        {101.0, 12.03, -4.01, 0.010, 0.020, 0.0},  {102.5, 12.05, -3.99, 0.030, 0.010, 0.0},
        {103.1, 12.04, -4.03, 0.015, 0.015, 0.0},  {105.0, 12.09, -3.96, 0.020, 0.040, 0.0},
        {108.2, 12.12, -3.97, 0.010, 0.010, 0.0},
    };
}

TEST(AxisFit, WeightedSlopesAndInterceptsAreTheTextbookLine)
{
    const std::vector<AxisCentre> centres = Stack();
    const AxisFitResult axis = FitAxis(centres, 0.05);
    ASSERT_TRUE(axis.solved) << axis.error;
    EXPECT_TRUE(axis.centreWeights);
    std::vector<double> z, x, y, wx, wy;
    double meanZ = 0;
    for (const AxisCentre& c : centres) {
        z.push_back(c.z);
        x.push_back(c.x);
        y.push_back(c.y);
        // x and y get separate weights, so the two lines differ in their variances as well: sigma
        // 0.010 weighs 10000, sigma 0.030 only about 1111.
        wx.push_back(1 / (c.sigmaX * c.sigmaX));
        wy.push_back(1 / (c.sigmaY * c.sigmaY));
        // The plain mean of the five heights, 103.96, not a weighted one: x and y have different
        // weights, yet the axis point has a single height. The 5 must follow the number of rows in
        // Stack.
        meanZ += c.z / 5;
    }
    const TextbookLine lx = TextbookFit(z, x, wx);
    const TextbookLine ly = TextbookFit(z, y, wy);
    EXPECT_NEAR(axis.slopes[0], lx.slope, 1e-12);
    EXPECT_NEAR(axis.slopes[1], ly.slope, 1e-12);
    EXPECT_NEAR(axis.intercepts[0], lx.intercept, 1e-9);
    EXPECT_NEAR(axis.intercepts[1], ly.intercept, 1e-9);
    EXPECT_NEAR(axis.slopeStdDevs[0], std::sqrt(lx.slopeVariance), 1e-12);
    EXPECT_NEAR(axis.slopeStdDevs[1], std::sqrt(ly.slopeVariance), 1e-12);
    EXPECT_NEAR(axis.interceptStdDevs[0], std::sqrt(lx.interceptVariance), 1e-8);
    EXPECT_NEAR(axis.interceptStdDevs[1], std::sqrt(ly.interceptVariance), 1e-8);
    EXPECT_DOUBLE_EQ(axis.through[2], meanZ);
    EXPECT_NEAR(axis.through[0], lx.intercept + lx.slope * meanZ, 1e-10);
    EXPECT_NEAR(axis.through[1], ly.intercept + ly.slope * meanZ, 1e-10);
    // Uncorrelated centres leave the slopes uncorrelated, and the test is
    // the sum of their squared t values against chi-square(2), 5.991 at 5 %.
    EXPECT_EQ(axis.slopeCovariance, 0);
    ASSERT_TRUE(axis.vertical.made);
    // Zero stands for a test with known variances, chi-square instead of F.
    EXPECT_EQ(axis.vertical.denominatorDegreesOfFreedom, 0);
    EXPECT_NEAR(axis.vertical.statistic,
                lx.slope * lx.slope / lx.slopeVariance + ly.slope * ly.slope / ly.slopeVariance, 1e-6);
    EXPECT_NEAR(axis.vertical.critical, 5.991464547, 1e-8);
}

TEST(AxisFit, WithoutTheCentresPrecisionTheScatterScalesAnFTest)
{
    std::vector<AxisCentre> centres = Stack();
    // A single zero sigma would give an infinite weight, so the fit gives up the centre weights
    // for the whole stack, in x as well as in y.
    centres[2].sigmaY = 0;  // one centre fitted without redundancy
    const AxisFitResult axis = FitAxis(centres, 0.05);
    ASSERT_TRUE(axis.solved);
    EXPECT_FALSE(axis.centreWeights);
    std::vector<double> z, x, y, w(5, 1.0);
    for (const AxisCentre& c : centres) {
        z.push_back(c.z);
        x.push_back(c.x);
        y.push_back(c.y);
    }
    const TextbookLine lx = TextbookFit(z, x, w);
    const TextbookLine ly = TextbookFit(z, y, w);
    double omega = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        omega += std::pow(x[i] - lx.intercept - lx.slope * z[i], 2);
        omega += std::pow(y[i] - ly.intercept - ly.slope * z[i], 2);
    }
    // Ten coordinates less two slopes and two intercepts leave 6 degrees of freedom, pooled over x
    // and y.
    const double variance = omega / (2 * (5 - 2));
    EXPECT_NEAR(axis.slopes[0], lx.slope, 1e-12);
    EXPECT_NEAR(axis.slopes[1], ly.slope, 1e-12);
    EXPECT_NEAR(axis.stdDevUnitWeight, std::sqrt(variance), 1e-12);
    EXPECT_NEAR(axis.slopeStdDevs[0], std::sqrt(variance * lx.slopeVariance), 1e-12);
    EXPECT_NEAR(axis.interceptStdDevs[1], std::sqrt(variance * ly.interceptVariance), 1e-8);
    ASSERT_TRUE(axis.vertical.made);
    EXPECT_EQ(axis.vertical.denominatorDegreesOfFreedom, 6);
    // The x line's slope variance serves both slopes, since with unit weights it depends on the
    // heights alone. The last division by 2 is the numerator's degrees of freedom, one per slope.
    const double f = (lx.slope * lx.slope + ly.slope * ly.slope) / (variance * lx.slopeVariance) / 2;
    EXPECT_NEAR(axis.vertical.statistic, f, 1e-6 * f);
    // F(0.95; 2, 6), as tables give it.
    EXPECT_NEAR(axis.vertical.critical, 5.143252849, 1e-6);
}

// The covariance of the two slopes, propagated from the centres'
// correlations, against the spread of slopes over many simulated stacks.
TEST(AxisFit, SlopeCovarianceMatchesSimulatedStacks)
{
    // These centres need not lie on a line: the slopes are linear in the coordinates and the
    // weights stay fixed, so the offsets move the mean of the simulated slopes but not their
    // spread.
    std::vector<AxisCentre> truth = Stack();
    const double correlations[] = {0.8, -0.5, 0.9, 0.6, 0.7};
    for (std::size_t i = 0; i < truth.size(); ++i)
        truth[i].correlation = correlations[i];
    const AxisFitResult expected = FitAxis(truth, 0.05);
    ASSERT_TRUE(expected.solved);

    // The fixed seed repeats the run, but the standard leaves the algorithm of normal_distribution
    // open, so the tolerances have to suit other draws too.
    std::mt19937_64 random(20261221);
    std::normal_distribution<double> normal;
    const int trials = 20000;
    double sa = 0, sb = 0, sab = 0, saa = 0, sbb = 0;
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<AxisCentre> centres = truth;
        for (AxisCentre& c : centres) {
            const double u = normal(random);
            const double v = normal(random);
            c.x += c.sigmaX * u;
            // Mixing u into y gives the pair its correlation and keeps y's variance: for 0.8 the
            // factors are 0.8 and 0.6, and 0.64 + 0.36 = 1.
            c.y += c.sigmaY * (c.correlation * u + std::sqrt(1 - c.correlation * c.correlation) * v);
        }
        const AxisFitResult axis = FitAxis(centres, 0.05);
        sa += axis.slopes[0];
        sb += axis.slopes[1];
        sab += axis.slopes[0] * axis.slopes[1];
        saa += axis.slopes[0] * axis.slopes[0];
        sbb += axis.slopes[1] * axis.slopes[1];
    }
    const double covariance = sab / trials - (sa / trials) * (sb / trials);
    const double varianceA = saa / trials - std::pow(sa / trials, 2);
    const double varianceB = sbb / trials - std::pow(sb / trials, 2);
    const double simulated = covariance / std::sqrt(varianceA * varianceB);
    const double propagated =
        expected.slopeCovariance / (expected.slopeStdDevs[0] * expected.slopeStdDevs[1]);
    // Keeps the comparison meaningful: with a correlation near zero, a covariance left at zero
    // would also pass the tolerance below.
    EXPECT_GT(std::abs(propagated), 0.3);
    // 20000 trials: the sample correlation is good to about 0.01.
    EXPECT_NEAR(simulated, propagated, 0.03);
    EXPECT_NEAR(std::sqrt(varianceA), expected.slopeStdDevs[0], 0.03 * expected.slopeStdDevs[0]);
}

// Stacks that stand vertical, with correlated centres: the statistic is
// chi-square with 2 degrees of freedom (mean 2) and rejects at the rate
// alpha, only when the slopes' covariance enters it rightly.
TEST(AxisFit, VerticalStacksAreRejectedAtTheRateAlpha)
{
    std::vector<AxisCentre> truth = Stack();
    const double correlations[] = {0.8, 0.7, 0.9, 0.6, 0.8};
    for (std::size_t i = 0; i < truth.size(); ++i) {
        // The same x and y at every height make both true slopes zero, so each rejection below is
        // a false alarm.
        truth[i].x = 12;
        truth[i].y = -4;
        truth[i].correlation = correlations[i];
    }
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal;
    const int trials = 20000;
    double sum = 0;
    int rejected = 0;
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<AxisCentre> centres = truth;
        for (AxisCentre& c : centres) {
            const double u = normal(random);
            const double v = normal(random);
            c.x += c.sigmaX * u;
            c.y += c.sigmaY * (c.correlation * u + std::sqrt(1 - c.correlation * c.correlation) * v);
        }
        const AxisFitResult axis = FitAxis(centres, 0.05);
        ASSERT_TRUE(axis.vertical.made);
        sum += axis.vertical.statistic;
        rejected += axis.vertical.rejected ? 1 : 0;
    }
    // chi-square(2) has variance 4: the mean of 20000 is good to 0.014.
    EXPECT_NEAR(sum / trials, 2, 0.06);
    // The rate over 20000 trials has a standard deviation of sqrt(0.05 * 0.95 / 20000), about
    // 0.0015; the tolerance is roughly four of these.
    EXPECT_NEAR(double(rejected) / trials, 0.05, 0.006);
}

TEST(AxisFit, NoAxisWithoutTwoHeights)
{
    struct Case {
        const char* name;
        std::vector<AxisCentre> centres;
    };
    // Three centres at one height still fail however far apart they lie: with unit weights d would
    // be 3 * 3 - 3 * 3 = 0.
    const Case cases[] = {
        {"none", {}},
        {"one", {{1, 0, 0, 0.1, 0.1, 0}}},
        {"one height", {{1, 0, 0, 0.1, 0.1, 0}, {1, 1, 1, 0.1, 0.1, 0}, {1, 2, 0, 0.1, 0.1, 0}}},
    };
    for (const Case& c : cases) {
        const AxisFitResult axis = FitAxis(c.centres, 0.05);
        EXPECT_FALSE(axis.solved) << c.name;
        EXPECT_FALSE(axis.error.empty()) << c.name;
    }
}

TEST(AxisFit, TwoSectionsAlikeGiveTheLineButNoTest)
{
    // Four coordinates determine four parameters, so the line meets both centres exactly, with
    // slopes (2 - 1) / 10 and (4 - 2) / 10. No redundancy is left to estimate a variance, and the
    // zero sigmas supply none, hence no test and standard deviations that are not a number.
    const AxisFitResult axis = FitAxis({{0, 1, 2, 0, 0, 0}, {10, 2, 4, 0, 0, 0}}, 0.05);
    ASSERT_TRUE(axis.solved);
    EXPECT_DOUBLE_EQ(axis.slopes[0], 0.1);
    EXPECT_DOUBLE_EQ(axis.slopes[1], 0.2);
    EXPECT_DOUBLE_EQ(axis.intercepts[0], 1);
    EXPECT_DOUBLE_EQ(axis.intercepts[1], 2);
    EXPECT_FALSE(axis.vertical.made);
    EXPECT_TRUE(std::isnan(axis.slopeStdDevs[0]));
}

} // namespace
