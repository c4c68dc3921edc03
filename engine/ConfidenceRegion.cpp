/*
 * Turns a fit's first two unknowns, with their standard deviations and correlation, into an
 * ellipse about a centre or a band about a line. Both builders take their input through FirstPair,
 * then scale by a quantile for the degrees of freedom. When either step fails they return a region
 * whose `valid` is still false, so a caller must look at `valid` before the numbers. HalfWidth
 * works from the variances, covariance and t stored in the band and can be called at many x
 * without the fit.
 */
#include "engine/ConfidenceRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>


namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Positive(double value)
{
    // The comparison is already false for NaN; isfinite is there to turn away infinity.
    return value > 0 && std::isfinite(value);
}

// The first two unknowns' values, standard deviations and correlation, when
// the result holds them all and they are usable.
bool FirstPair(const std::vector<double>& solution, const std::vector<double>& stdDevs,
               const std::vector<double>& correlations, double& s0, double& s1, double& rho)
{
    const std::size_t u = stdDevs.size();
    if (u < 2 || solution.size() < u || correlations.size() != u * u)
        return false;
    s0 = stdDevs[0];
    s1 = stdDevs[1];
    // Row 0, column 1 of the matrix stored row by row, which is index 1 whatever u is.
    rho = correlations[1];
    return std::isfinite(solution[0]) && std::isfinite(solution[1]) && Positive(s0) && Positive(s1) &&
           std::isfinite(rho) && std::abs(rho) <= 1.0;
}

} // namespace

ConfidenceEllipse CentreConfidenceEllipse(const std::vector<double>& solution, const std::vector<double>& stdDevs,
                                          const std::vector<double>& correlations,
                                          std::int32_t degreesOfFreedom, double level)
{
    ConfidenceEllipse region;
    double sx = 0, sy = 0, rho = 0;
    if (degreesOfFreedom < 1 || !FirstPair(solution, stdDevs, correlations, sx, sy, rho))
        return region;
    // With level 0.95 and 10 degrees of freedom F is about 4.10, so k2 is about 8.2.
    const double k2 = 2.0 * FisherQuantile(2.0, degreesOfFreedom, level);
    if (!Positive(k2))
        return region;
    // The symmetric 2 x 2 eigenproblem in closed form.
    const double a = sx * sx;
    const double c = sy * sy;
    const double b = rho * sx * sy;
    const double mean = 0.5 * (a + c);
    const double spread = std::hypot(0.5 * (a - c), b);
    const double major = mean + spread;
    // At a correlation of 1 or -1 the smaller eigenvalue is 0, and rounding could make it negative
    // and its square root NaN.
    const double minor = std::max(mean - spread, 0.0);
    region.centreX = solution[0];
    region.centreY = solution[1];
    region.semiMajor = std::sqrt(k2 * major);
    region.semiMinor = std::sqrt(k2 * minor);
    // The two-argument form keeps the quadrant: sx = 2, sy = 1, rho = 0 gives 0, while sx = 1, sy
    // = 2 gives atan2(0, -3) / 2 = pi/2, the y axis.
    region.rotation = 0.5 * std::atan2(2.0 * b, a - c);
    region.valid = std::isfinite(region.semiMajor) && std::isfinite(region.rotation);
    return region;
}

double ConfidenceBand::HalfWidth(double x) const
{
    const double variance = varIntercept + x * x * varGradient + 2.0 * x * covariance;
    // Rounding can take the smallest variance a hair below 0.
    return t * std::sqrt(std::max(variance, 0.0));
}

ConfidenceBand LineConfidenceBand(const std::vector<double>& solution, const std::vector<double>& stdDevs,
                                  const std::vector<double>& correlations, std::int32_t degreesOfFreedom,
                                  double level)
{
    ConfidenceBand band;
    double sm = 0, sc = 0, rho = 0;
    if (degreesOfFreedom < 1 || !FirstPair(solution, stdDevs, correlations, sm, sc, rho))
        return band;
    // Both tails share what `level` leaves over: 0.95 asks for the 0.975 quantile.
    band.t = StudentQuantile(degreesOfFreedom, 1.0 - 0.5 * (1.0 - level));
    if (!Positive(band.t))
        return band;
    band.gradient = solution[0];
    band.intercept = solution[1];
    band.varGradient = sm * sm;
    band.varIntercept = sc * sc;
    band.covariance = rho * sm * sc;
    band.valid = true;
    return band;
}
