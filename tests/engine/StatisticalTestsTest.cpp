#include "engine/StatisticalTests.h"

#include <gtest/gtest.h>

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cmath>
#include <limits>

namespace {

// Where a decreasing tail probability falls to alpha, by bisection.
template <typename Tail>
double TailQuantile(const Tail& tail, double alpha, double high)
{
    double low = 0;
    for (int i = 0; i < 400 && high - low > 1e-14 * high; ++i) {
        const double middle = low + (high - low) / 2;
        (tail(middle) > alpha ? low : high) = middle;
    }
    return low + (high - low) / 2;
}

// The chi-square quantile exceeded with probability alpha, from the
// regularized upper incomplete gamma function: P(X > x) = Q(f / 2, x / 2).
double ReferenceChiSquareUpper(double f, double alpha)
{
    return TailQuantile([f](double x) { return boost::math::gamma_q(f / 2, x / 2); }, alpha,
                        f + 200 * std::sqrt(f) + 4000);
}

// Significance levels down to the smallest double, where 1 - alpha rounds
// to 1 for all but the first few.
const double kSignificances[] = {0.5, 0.05, 0.001, 1e-10, 1e-16, 1e-17, 1e-20, 1e-100, 1e-300,
                                 std::numeric_limits<double>::min(),
                                 std::numeric_limits<double>::denorm_min()};

TEST(Quantiles, UpperChiSquareQuantileHoldsForEverySignificance)
{
    // Two degrees of freedom have the closed form P(X > x) = exp(-x / 2).
    for (const double alpha : kSignificances) {
        SCOPED_TRACE(alpha);
        const double expected = -2 * std::log(alpha);
        EXPECT_NEAR(ChiSquareUpperQuantile(2, alpha), expected, 1e-12 * expected);
        // Below the normal doubles gamma_q's own result has too few bits.
        for (const double f : {1.0, 3.0, 10.0, 997.0, 1e6}) {
            if (alpha < std::numeric_limits<double>::min())
                break;
            const double reference = ReferenceChiSquareUpper(f, alpha);
            EXPECT_NEAR(ChiSquareUpperQuantile(f, alpha), reference, 1e-9 * reference) << f;
        }
        // And the global test uses it: residuals far inside pass.
        const GlobalTest test = GlobalModelTest(1, 10, 1, alpha);
        EXPECT_TRUE(std::isfinite(test.critical));
        EXPECT_TRUE(test.passed);
    }
    // The tables' values, and the one the text of the global test once lost:
    // f = 1, alpha = 1e-20 is the square of the normal quantile 9.33604.
    EXPECT_NEAR(ChiSquareUpperQuantile(1, 0.05), 3.841458820694124, 1e-12);
    EXPECT_NEAR(ChiSquareUpperQuantile(10, 0.05), 18.307038053275146, 1e-11);
    EXPECT_NEAR(ChiSquareUpperQuantile(1, 1e-20), 87.16173342690982, 1e-9);
    for (const double alpha : {0.0, 1.0, -0.5, 2.0, std::nan("")})
        EXPECT_TRUE(std::isnan(ChiSquareUpperQuantile(3, alpha))) << alpha;
    EXPECT_TRUE(std::isnan(ChiSquareUpperQuantile(0, 0.05)));
}

TEST(Quantiles, OutlierCriticalValueHoldsForEverySignificance)
{
    // Two-sided: P(|Z| > z) = erfc(z / sqrt 2), from the C library.
    for (const double alpha : kSignificances) {
        if (alpha < 1e-300)
            continue;  // erfc itself runs into denormals there
        SCOPED_TRACE(alpha);
        const double reference =
            TailQuantile([](double z) { return std::erfc(z / std::sqrt(2.0)); }, alpha, 40);
        EXPECT_NEAR(OutlierCriticalValue(alpha), reference, 1e-9 * reference);
    }
    const double smallest = OutlierCriticalValue(std::numeric_limits<double>::denorm_min());
    EXPECT_TRUE(std::isfinite(smallest));
    EXPECT_GT(smallest, OutlierCriticalValue(1e-300));
}

TEST(Quantiles, MatchTheTables)
{
    EXPECT_NEAR(ChiSquareQuantile(1, 0.95), 3.841458820694124, 1e-12);
    EXPECT_NEAR(ChiSquareQuantile(10, 0.95), 18.307038053275146, 1e-11);
    EXPECT_NEAR(ChiSquareQuantile(997, 0.95), 1071.568999044425, 1e-9);
    EXPECT_NEAR(NormalQuantile(0.975), 1.959963984540054, 1e-12);
    EXPECT_NEAR(OutlierCriticalValue(0.001), 3.2905267314919255, 1e-12);
}

TEST(Quantiles, ArgumentsOutsideTheirDomainGiveNotANumber)
{
    for (const double p : {0.0, 1.0, -0.5, 2.0, std::nan("")}) {
        EXPECT_TRUE(std::isnan(NormalQuantile(p))) << p;
        EXPECT_TRUE(std::isnan(ChiSquareQuantile(3, p))) << p;
        EXPECT_TRUE(std::isnan(OutlierCriticalValue(p))) << p;
    }
    EXPECT_TRUE(std::isnan(ChiSquareQuantile(0, 0.5)));
    EXPECT_TRUE(std::isnan(ChiSquareQuantile(-2, 0.5)));
}

TEST(Quantiles, NonCentralityIsTheSquaredSumOfTheTwoQuantiles)
{
    // The normal quantiles found from erfc by bisection; a beta below 0.5
    // has its quantile below 0, the mirror of 1 - beta's.
    const auto upper = [](double tail) {
        return TailQuantile([](double z) { return std::erfc(z / std::sqrt(2.0)) / 2; }, tail, 40);
    };
    const auto normal = [&upper](double p) { return p < 0.5 ? -upper(p) : upper(1 - p); };
    for (const double alpha0 : {0.05, 0.01, 0.001, 1e-6})
        for (const double beta0 : {0.2, 0.5, 0.8, 0.9, 0.99}) {
            SCOPED_TRACE(testing::Message() << alpha0 << " " << beta0);
            const double shift = upper(alpha0 / 2) + normal(beta0);
            EXPECT_NEAR(NonCentrality(alpha0, beta0), shift * shift, 1e-9 * shift * shift);
        }
    // Baarda's tabled values.
    EXPECT_NEAR(NonCentrality(0.001, 0.80), 17.0746, 5e-5);
    EXPECT_NEAR(NonCentrality(0.05, 0.80), 7.8489, 5e-5);
    for (const double bad : {0.0, 1.0, -0.5, 2.0, std::nan("")}) {
        EXPECT_TRUE(std::isnan(NonCentrality(bad, 0.8))) << bad;
        EXPECT_TRUE(std::isnan(NonCentrality(0.001, bad))) << bad;
    }
}

TEST(Quantiles, TauCriticalValueIsWhereTheTauDistributionsTailFallsToAlpha0)
{
    // tau^2 / f is Beta(1/2, (f - 1) / 2) distributed, so P(|tau| > c) is
    // the upper regularized incomplete beta at c^2 / f; c lies below sqrt f.
    for (const double f : {2.0, 3.0, 5.0, 10.0, 47.0, 997.0, 1e5})
        for (const double alpha0 : {0.05, 0.01, 0.001, 1e-6}) {
            SCOPED_TRACE(testing::Message() << f << " " << alpha0);
            const double reference = TailQuantile(
                [f](double c) { return c >= std::sqrt(f) ? 0.0 : boost::math::ibetac(0.5, (f - 1) / 2, c * c / f); },
                alpha0, std::sqrt(f));
            EXPECT_NEAR(TauCriticalValue(alpha0, f), reference, 1e-9 * reference);
            EXPECT_LT(TauCriticalValue(alpha0, f), std::sqrt(f));
        }
    // Many degrees of freedom give the normal quantile.
    EXPECT_NEAR(TauCriticalValue(0.001, 1e7), 3.2905, 1e-3);
    for (const double f : {1.0, 0.0, -3.0, std::nan("")})
        EXPECT_TRUE(std::isnan(TauCriticalValue(0.001, f))) << f;
    for (const double bad : {0.0, 1.0, std::nan("")})
        EXPECT_TRUE(std::isnan(TauCriticalValue(bad, 10))) << bad;
}

TEST(Quantiles, SidakSignificanceKeepsTheFamilyAtAlpha0)
{
    for (const double n : {1.0, 2.0, 50.0, 1e5, 1e7})
        for (const double alpha0 : {0.05, 0.001, 1e-12}) {
            SCOPED_TRACE(testing::Message() << n << " " << alpha0);
            const double each = SidakSignificance(alpha0, n);
            // 1 - (1 - each)^n, in long double and by logarithms, which
            // keep an each far below the rounding of 1.
            const long double family = -std::expm1(n * std::log1p(-(long double)each));
            EXPECT_NEAR(double(family), alpha0, 1e-9 * alpha0);
            // Just above alpha0 / n (Bonferroni), by half its square at most.
            EXPECT_GE(each, alpha0 / n);
            EXPECT_LE(each, alpha0 / n * (1 + alpha0));
        }
    EXPECT_EQ(SidakSignificance(0.05, 1), 0.05);
    EXPECT_TRUE(std::isnan(SidakSignificance(0.05, 0)));
    EXPECT_TRUE(std::isnan(SidakSignificance(0, 10)));
    // The published two-sided normal quantile the tests start from.
    EXPECT_NEAR(NormalQuantile(0.9995), 3.2905, 5e-5);
}

TEST(GlobalModelTest, ComparesTheScaledSumWithTheQuantile)
{
    // 10 degrees of freedom: the 95 % quantile is 18.307.
    const GlobalTest pass = GlobalModelTest(18.3, 10, 1, 0.05);
    EXPECT_TRUE(pass.passed);
    EXPECT_DOUBLE_EQ(pass.statistic, 18.3);
    EXPECT_EQ(pass.degreesOfFreedom, 10);
    EXPECT_NEAR(pass.critical, 18.307038, 1e-6);
    EXPECT_FALSE(GlobalModelTest(18.4, 10, 1, 0.05).passed);

    // The same residuals with an a priori sigma ten times too small.
    const GlobalTest tight = GlobalModelTest(18.3, 10, 0.1, 0.05);
    EXPECT_FALSE(tight.passed);
    EXPECT_DOUBLE_EQ(tight.statistic, 1830);

    for (const GlobalTest& bad : {GlobalModelTest(1, 10, 0, 0.05), GlobalModelTest(1, 10, -1, 0.05),
                                  GlobalModelTest(1, 10, 1, 0), GlobalModelTest(1, 10, 1, 1),
                                  GlobalModelTest(1, 0, 1, 0.05)}) {
        EXPECT_FALSE(bad.passed);
        EXPECT_TRUE(std::isnan(bad.critical));
    }
}

TEST(StandardizedResidual, ScalesByTheResidualsOwnStandardDeviation)
{
    // v = 0.9 with redundancy 0.81 and sigma 0.5: 0.9 / (0.5 * 0.9) = 2.
    EXPECT_DOUBLE_EQ(StandardizedResidual(0.9, 1, 0.81, 0.5), 2);
    // A weight p scales v to the unit of weight 1.
    EXPECT_DOUBLE_EQ(StandardizedResidual(0.45, 4, 0.81, 0.5), 2);
    // A point that alone fixes part of the figure cannot be tested.
    EXPECT_TRUE(std::isnan(StandardizedResidual(0.3, 1, 0, 1)));
    EXPECT_TRUE(std::isnan(StandardizedResidual(0.3, 1, 1e-14, 1)));
    EXPECT_TRUE(std::isnan(StandardizedResidual(0.3, 1, 0.5, 0)));
}

} // namespace
