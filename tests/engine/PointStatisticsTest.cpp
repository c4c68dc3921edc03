// The condition method's per-point statistics: its rows carry weights (the
// circle's and the ellipse's are the reciprocal squared gradients), so the
// redundancy numbers are right only when every one is taken with its
// point's weight. Their sum is the trace of the projector onto the
// residuals, n - u, whatever the weights.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/engine/ReportTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Points on the ellipse about (xc, yc) turned by t, with seeded noise of
// `sigma` on both coordinates.
std::vector<double> NoisyEllipse(double xc, double yc, double a, double b, double t, int count, double sigma,
                                 unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    std::vector<double> points;
    for (int k = 0; k < count; ++k) {
        const double phi = 2 * kPi * k / count + 0.1;
        const double u = a * std::cos(phi), w = b * std::sin(phi);
        points.push_back(xc + u * std::cos(t) - w * std::sin(t) + noise(random));
        points.push_back(yc + u * std::sin(t) + w * std::cos(t) + noise(random));
    }
    return points;
}

TEST(ConditionPointStatistics, RedundancyNumbersOfWeightedRowsAddUpToTheDegreesOfFreedom)
{
    struct Case {
        const char* name;
        FitShape shape;
        std::vector<double> points;
    };
    // Weights far from 1 (a radius of 40 gives the circle's rows 1/6400)
    // and different from point to point (the ellipse's gradient varies
    // along it, the noise moves every point off the figure).
    const Case cases[] = {
        {"circle", Circle, NoisyEllipse(5, -3, 40, 40, 0, 17, 0.5, 11)},
        {"small circle", Circle, NoisyEllipse(0.2, 0.1, 0.3, 0.3, 0, 9, 0.01, 12)},
        {"ellipse", Ellipse, NoisyEllipse(-2, 7, 30, 12, 0.4, 23, 0.2, 13)},
        {"circle at survey coordinates", Circle, NoisyEllipse(500000, 5000000, 25, 25, 0, 13, 0.05, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FitRun run = RunFit(c.shape, c.points, 1);
        ASSERT_TRUE(run.solved) << (run.lines.empty() ? "" : run.lines.back());
        const std::size_t n = c.points.size() / 2;
        ASSERT_EQ(run.result.redundancy.size(), n);
        ASSERT_EQ(run.result.standardizedResiduals.size(), n);
        const int u = c.shape == Circle ? 3 : 5;
        EXPECT_EQ(run.result.degreesOfFreedom, int(n) - u);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_GT(run.result.redundancy[i], 0) << i;
            EXPECT_LT(run.result.redundancy[i], 1) << i;
            sum += run.result.redundancy[i];
        }
        EXPECT_NEAR(sum, double(n) - u, 1e-8);
    }
}

} // namespace
