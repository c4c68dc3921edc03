#include "engine/AdjustmentTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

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
