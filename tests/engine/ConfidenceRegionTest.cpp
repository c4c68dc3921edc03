// The centre's confidence ellipse and the line's confidence band, against
// closed forms: the F quantile with 2 numerator degrees of freedom, the
// eigen decomposition of a covariance built from known axes, and the
// textbook variance s²/n of a regression line's height at the mean x.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ConfidenceRegion.h"
#include "engine/Fit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// F(p; 2, f) = f/2 ((1 - p)^(-2/f) - 1), the one F quantile in closed form.
double FisherTwo(double f, double p)
{
    return f / 2.0 * (std::pow(1.0 - p, -2.0 / f) - 1.0);
}

TEST(ConfidenceRegionTest, QuantilesMatchClosedFormsAndPublishedValues)
{
    for (const double f : {1.0, 3.0, 4.0, 10.0, 250.0})
        EXPECT_NEAR(FisherQuantile(2, f, 0.95), FisherTwo(f, 0.95), 1e-9 * FisherTwo(f, 0.95)) << f;
    // t with one degree of freedom is Cauchy, tan(pi (p - 1/2)); the
    // tables give t(0.975; 10) = 2.228139 and t(0.975; 4) = 2.776445.
    EXPECT_NEAR(StudentQuantile(1, 0.975), std::tan(kPi * 0.475), 1e-9);
    EXPECT_NEAR(StudentQuantile(10, 0.975), 2.228139, 1e-6);
    EXPECT_NEAR(StudentQuantile(4, 0.975), 2.776445, 1e-6);
    EXPECT_TRUE(std::isnan(FisherQuantile(2, 0, 0.95)));
    EXPECT_TRUE(std::isnan(StudentQuantile(3, 1.0)));
}

TEST(ConfidenceRegionTest, EllipseAxesAreTheCovariancesEigenvectorsScaledByF)
{
    struct Case {
        double major;  // standard deviations along the axes
        double minor;
        double turn;   // of the major axis, radians
        int f;
    };
    const Case cases[] = {
        {0.3, 0.1, 0.4, 3}, {2.0, 0.5, -1.1, 10}, {1.0, 1.0, 0.0, 5}, {0.01, 0.002, 1.5, 1}, {4.0, 3.0, 0.0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        // Sigma = R diag(major², minor²) Rᵀ.
        const double cs = std::cos(c.turn);
        const double sn = std::sin(c.turn);
        const double l1 = c.major * c.major;
        const double l2 = c.minor * c.minor;
        const double sxx = l1 * cs * cs + l2 * sn * sn;
        const double syy = l1 * sn * sn + l2 * cs * cs;
        const double sxy = (l1 - l2) * cs * sn;
        const double sx = std::sqrt(sxx);
        const double sy = std::sqrt(syy);
        const double rho = sxy / (sx * sy);
        // A circle's three unknowns: the radius is uncorrelated here.
        const std::vector<double> solution = {3.0, 7.0, 4.5};
        const std::vector<double> stdDevs = {sx, sy, 0.2};
        const std::vector<double> correlations = {1, rho, 0, rho, 1, 0, 0, 0, 1};
        const ConfidenceEllipse region = CentreConfidenceEllipse(solution, stdDevs, correlations, c.f);
        ASSERT_TRUE(region.valid);
        const double k = std::sqrt(2.0 * FisherTwo(c.f, 0.95));
        EXPECT_NEAR(region.semiMajor, k * c.major, 1e-9 * k * c.major);
        EXPECT_NEAR(region.semiMinor, k * c.minor, 1e-7 * k * c.major);
        EXPECT_DOUBLE_EQ(region.centreX, 3.0);
        EXPECT_DOUBLE_EQ(region.centreY, 7.0);
        if (c.major != c.minor) {
            // The axis is a direction: the turn modulo pi.
            const double off = std::remainder(region.rotation - c.turn, kPi);
            EXPECT_NEAR(off, 0.0, 1e-9);
        }
    }
}

TEST(ConfidenceRegionTest, NoRegionWithoutAUsablePrecision)
{
    const std::vector<double> solution = {1, 2, 3};
    const std::vector<double> stdDevs = {0.1, 0.2, 0.3};
    const std::vector<double> correlations = {1, 0.5, 0, 0.5, 1, 0, 0, 0, 1};
    EXPECT_FALSE(CentreConfidenceEllipse(solution, stdDevs, correlations, 0).valid);
    EXPECT_FALSE(CentreConfidenceEllipse({}, {}, {}, 5).valid);
    EXPECT_FALSE(CentreConfidenceEllipse(solution, {0.1, std::nan(""), 0.3}, correlations, 5).valid);
    EXPECT_FALSE(CentreConfidenceEllipse(solution, stdDevs, {1, 0.5, 0}, 5).valid);
    EXPECT_FALSE(LineConfidenceBand({1, 2}, {0.1, 0.0}, {1, 0, 0, 1}, 5).valid);
    EXPECT_TRUE(LineConfidenceBand({1, 2}, {0.1, 0.2}, {1, 0, 0, 1}, 5).valid);
}

// A least-squares line's height at the mean x has the variance s²/n,
// whatever the gradient's variance: the band is narrowest there and its
// half-width is t(0.975; n - 2) s / sqrt(n), with s² from the residuals of
// the closed-form regression computed here.
TEST(ConfidenceRegionTest, LineBandAtTheMeanIsTheHeightsStandardError)
{
    const std::vector<double> points = {1, 2.1, 2, 3.9, 3, 6.2, 4, 7.8, 5, 10.1, 6, 12.2, 7, 13.8};
    const std::size_t n = points.size() / 2;
    double sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sumX += points[2 * i];
        sumY += points[2 * i + 1];
    }
    const double meanX = sumX / n;
    const double meanY = sumY / n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (points[2 * i] - meanX) * (points[2 * i] - meanX);
        sxy += (points[2 * i] - meanX) * (points[2 * i + 1] - meanY);
    }
    const double m = sxy / sxx;
    const double c = meanY - m * meanX;
    double ssr = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = points[2 * i + 1] - (m * points[2 * i] + c);
        ssr += v * v;
    }
    const double s = std::sqrt(ssr / double(n - 2));

    const FitResult fit = Fit(points, Line, 1, FitSettings());
    ASSERT_TRUE(fit.Solved());
    const ConfidenceBand band = LineConfidenceBand(fit.Solution(), fit.StdDevs(), fit.Correlations(),
                                                   fit.DegreesOfFreedom());
    ASSERT_TRUE(band.valid);
    const double t = StudentQuantile(double(n - 2), 0.975);
    EXPECT_NEAR(band.HalfWidth(meanX), t * s / std::sqrt(double(n)), 1e-9);
    // Away from the mean it widens as sqrt(1/n + (x - mean)² / Sxx).
    const double x = meanX + 10;
    EXPECT_NEAR(band.HalfWidth(x), t * s * std::sqrt(1.0 / n + 100.0 / sxx), 1e-9);
    EXPECT_GT(band.HalfWidth(meanX + 1), band.HalfWidth(meanX));
    EXPECT_GT(band.HalfWidth(meanX - 1), band.HalfWidth(meanX));
}

} // namespace
