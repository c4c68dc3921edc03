#include "engine/StatisticalTests.h"

#include <cmath>
#include <limits>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

namespace {

// Domain errors become a not-a-number result instead of an exception: the
// callers check their arguments, and a report must never be lost to one.
using Policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Below this a residual's own share of its variance is rounding: the point
// is (almost) alone in fixing part of the figure and cannot be tested.
constexpr double kLeastRedundancy = 1e-10;

} // namespace

double ChiSquareQuantile(double degreesOfFreedom, double p)
{
    if (!(degreesOfFreedom > 0) || !std::isfinite(degreesOfFreedom) || !(p > 0 && p < 1))
        return kNaN;
    return boost::math::quantile(boost::math::chi_squared_distribution<double, Policy>(degreesOfFreedom), p);
}

double ChiSquareUpperQuantile(double degreesOfFreedom, double alpha)
{
    if (!(degreesOfFreedom > 0) || !std::isfinite(degreesOfFreedom) || !ValidSignificance(alpha))
        return kNaN;
    // 1 - alpha would be exactly 1 for alpha below about 1.1e-16, and the
    // quantile at 1 is infinite: the tail is the argument itself.
    return boost::math::quantile(
        boost::math::complement(boost::math::chi_squared_distribution<double, Policy>(degreesOfFreedom), alpha));
}

double NormalQuantile(double p)
{
    if (!(p > 0 && p < 1))
        return kNaN;
    return boost::math::quantile(boost::math::normal_distribution<double, Policy>(0, 1), p);
}

bool ValidSigma(double sigma)
{
    return std::isfinite(sigma) && sigma > 0;
}

bool ValidSignificance(double alpha)
{
    return alpha > 0 && alpha < 1;
}

GlobalTest GlobalModelTest(double omega, std::int32_t degreesOfFreedom, double aprioriSigma, double alpha)
{
    GlobalTest test;
    test.degreesOfFreedom = degreesOfFreedom;
    if (!ValidSigma(aprioriSigma) || !ValidSignificance(alpha) || degreesOfFreedom < 1) {
        test.statistic = kNaN;
        test.critical = kNaN;
        return test;
    }
    test.statistic = omega / (aprioriSigma * aprioriSigma);
    test.critical = ChiSquareUpperQuantile(degreesOfFreedom, alpha);
    test.passed = test.statistic <= test.critical;
    return test;
}

double OutlierCriticalValue(double alphaOutlier)
{
    if (!ValidSignificance(alphaOutlier))
        return kNaN;
    // |w| > z with probability alpha exactly when w^2 > z^2, and w^2 is
    // chi-square with one degree of freedom: this takes alpha whole, where
    // the normal's 1 - alpha / 2 rounds to 1 below about 2e-16 and alpha / 2
    // to 0 at the smallest double.
    return std::sqrt(ChiSquareUpperQuantile(1, alphaOutlier));
}

double StandardizedResidual(double v, double weight, double redundancy, double aprioriSigma)
{
    if (!(redundancy > kLeastRedundancy) || !ValidSigma(aprioriSigma) || !(weight > 0))
        return kNaN;
    return v * std::sqrt(weight) / (aprioriSigma * std::sqrt(redundancy));
}

double NonCentrality(double alpha0, double beta0)
{
    if (!ValidSignificance(alpha0) || !(beta0 > 0 && beta0 < 1))
        return kNaN;
    // The critical value from the chi-square tail keeps an alpha0 far below
    // the rounding of 1 - alpha0 / 2 exact, as the test itself does.
    const double shift = OutlierCriticalValue(alpha0) + NormalQuantile(beta0);
    return shift * shift;
}

double FisherQuantile(double d1, double d2, double p)
{
    if (!(d1 > 0) || !(d2 > 0) || !std::isfinite(d1) || !std::isfinite(d2) || !(p > 0 && p < 1))
        return kNaN;
    return boost::math::quantile(boost::math::fisher_f_distribution<double, Policy>(d1, d2), p);
}

double TauCriticalValue(double alpha0, double degreesOfFreedom)
{
    if (!ValidSignificance(alpha0) || !(degreesOfFreedom >= 2) || !std::isfinite(degreesOfFreedom))
        return kNaN;
    // From the upper tail, so that a small alpha0 keeps its digits.
    const double t = StudentTwoSidedCritical(degreesOfFreedom - 1, alpha0);
    if (std::isinf(t))
        return std::sqrt(degreesOfFreedom);
    return std::sqrt(degreesOfFreedom) * t / std::sqrt(degreesOfFreedom - 1 + t * t);
}

double SidakSignificance(double alpha0, double tests)
{
    if (!ValidSignificance(alpha0) || !(tests >= 1) || !std::isfinite(tests))
        return kNaN;
    // log1p and expm1 keep it for alpha0 / n far below the rounding of 1.
    return -std::expm1(std::log1p(-alpha0) / tests);
}

double StudentQuantile(double degreesOfFreedom, double p)
{
    if (!(degreesOfFreedom > 0) || !std::isfinite(degreesOfFreedom) || !(p > 0 && p < 1))
        return kNaN;
    return boost::math::quantile(boost::math::students_t_distribution<double, Policy>(degreesOfFreedom), p);
}

double StudentTwoSidedCritical(double degreesOfFreedom, double alpha)
{
    if (!(degreesOfFreedom > 0) || !std::isfinite(degreesOfFreedom) || !ValidSignificance(alpha))
        return kNaN;
    return boost::math::quantile(
        boost::math::complement(boost::math::students_t_distribution<double, Policy>(degreesOfFreedom), alpha / 2));
}
