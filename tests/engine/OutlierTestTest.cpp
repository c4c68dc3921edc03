// The orthogonal method's choice of outlier test as Fit gives it: the
// statistic each flagged point is listed and kept with is the one its
// decision compared, Pope's tau finds a gross error that an a priori sigma
// far too large hides from Baarda's w, Sidak's critical value keeps the
// chance flags of many points to alpha0, and the report lists at most 50 of
// the flagged points, the largest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <boost/math/special_functions/beta.hpp>

#include "engine/Fit.h"

namespace {

constexpr double kPi = 3.141592653589793;

FitSettings Orthogonal(OutlierTest test, double sigma = 1, double alpha0 = 0.001)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.outlierTest = test;
    settings.aprioriSigma = sigma;
    settings.alphaOutlier = alpha0;
    return settings;
}

// `count` points of a circle of `radius` about the origin, with seeded
// normal noise on both coordinates.
std::vector<double> CirclePoints(double radius, int count, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    std::vector<double> points;
    for (int k = 0; k < count; ++k) {
        const double phi = 2 * kPi * k / count;
        points.push_back(radius * std::cos(phi) + noise(random));
        points.push_back(radius * std::sin(phi) + noise(random));
    }
    return points;
}

// Moves point i away from the origin by `by`.
void PushOut(std::vector<double>& points, std::size_t i, double by)
{
    const double rho = std::hypot(points[2 * i], points[2 * i + 1]);
    points[2 * i] += by * points[2 * i] / rho;
    points[2 * i + 1] += by * points[2 * i + 1] / rho;
}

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

// Pope's critical value from tau^2 / f ~ Beta(1/2, (f - 1) / 2).
double ReferenceTau(double alpha0, double f)
{
    return TailQuantile(
        [f](double c) { return c >= std::sqrt(f) ? 0.0 : boost::math::ibetac(0.5, (f - 1) / 2, c * c / f); }, alpha0,
        std::sqrt(f));
}

// The two-sided normal quantile of alpha, from erfc.
double ReferenceNormal(double alpha)
{
    return TailQuantile([](double z) { return std::erfc(z / std::sqrt(2.0)); }, alpha, 40);
}

struct OutlierLine {
    int point = 0;  // from 1
    double statistic = 0;
    std::string rest;  // what follows the statistic
};

std::vector<OutlierLine> OutlierLines(const FitResult& result)
{
    std::vector<OutlierLine> found;
    const std::string label = "Outlier: point ";
    for (const std::string& line : result.Lines()) {
        if (line.compare(0, label.size(), label) != 0)
            continue;
        std::size_t used = 0;
        OutlierLine item;
        item.point = std::stoi(line.substr(label.size()));
        item.statistic = std::stod(line.substr(35), &used);
        item.rest = line.substr(35 + used);
        found.push_back(item);
    }
    return found;
}

// The value after a report line's 35-character label; empty when absent.
std::string ValueAfter(const FitResult& result, const std::string& label)
{
    for (const std::string& line : result.Lines())
        if (line.compare(0, label.size(), label) == 0 && line.size() >= 35)
            return line.substr(35);
    return std::string();
}

TEST(OutlierTest, EveryFlaggedPointKeepsTheStatisticItsDecisionCompared)
{
    // Circles of 30 points with one to three gross errors of 3 to 9 sigma:
    // once a larger error is taken out, a smaller one's w passes the
    // critical value that its plain w, swamped by the larger, did not.
    int plainBelow = 0;
    for (const OutlierTest test : {OutlierTest::Baarda, OutlierTest::Pope, OutlierTest::Sidak})
        for (unsigned seed = 0; seed < 200; ++seed) {
            SCOPED_TRACE(testing::Message() << int(test) << " " << seed);
            std::mt19937 random(seed);
            std::uniform_real_distribution<double> uniform(0, 1);
            std::vector<double> points = CirclePoints(50, 30, 1, seed + 1000);
            for (unsigned e = 0; e < 1 + seed % 3; ++e)
                PushOut(points, std::size_t(uniform(random) * 30),
                        (3 + 6 * uniform(random)) * (uniform(random) < 0.5 ? -1 : 1));
            const FitResult result = Fit(points, Circle, 1, Orthogonal(test));
            ASSERT_TRUE(result.Solved());
            const std::vector<std::int32_t>& outliers = result.Outliers();
            const std::vector<double>& statistics = result.OutlierStatistics();
            ASSERT_EQ(statistics.size(), outliers.size());
            ASSERT_TRUE(std::is_sorted(outliers.begin(), outliers.end()));
            // The critical value a point found later compares with, Pope's
            // falling with the degrees of freedom, is never above the first.
            for (std::size_t k = 0; k < outliers.size(); ++k) {
                const double w = result.StandardizedResiduals()[std::size_t(outliers[k])];
                const double plain = test == OutlierTest::Pope ? w / result.StdDev() : w;
                if (std::fabs(plain) <= result.OutlierCritical())
                    ++plainBelow;
                if (test != OutlierTest::Pope)
                    EXPECT_GT(std::fabs(statistics[k]), result.OutlierCritical()) << outliers[k];
                EXPECT_EQ(statistics[k] > 0, w > 0) << outliers[k];
            }
            // The report lists the same statistic for each point.
            const std::vector<OutlierLine> lines = OutlierLines(result);
            ASSERT_EQ(lines.size(), outliers.size());
            for (const OutlierLine& line : lines) {
                const auto at = std::lower_bound(outliers.begin(), outliers.end(), line.point - 1);
                ASSERT_TRUE(at != outliers.end() && *at == line.point - 1) << line.point;
                const double statistic = statistics[std::size_t(at - outliers.begin())];
                EXPECT_NEAR(line.statistic, statistic, 5e-7 * std::max(1.0, std::fabs(statistic)));
                double critical = result.OutlierCritical();
                if (!line.rest.empty()) {
                    EXPECT_EQ(test, OutlierTest::Pope) << line.rest;
                    ASSERT_EQ(line.rest.compare(0, 11, " (critical "), 0) << line.rest;
                    critical = std::stod(line.rest.substr(11));
                    EXPECT_LT(critical, result.OutlierCritical());
                }
                EXPECT_GT(std::fabs(line.statistic), critical - 5e-7) << line.point;
            }
        }
    // The case this is about arises: a flagged point whose plain statistic
    // is inside the critical value.
    EXPECT_GT(plainBelow, 10);
}

TEST(OutlierTest, PopeFindsAGrossErrorThatTooLargeAnAprioriSigmaHides)
{
    // 50 points with noise 0.01 where sigma0 is left at 1; point 17 is 15
    // noise levels out. Baarda's w, scaled by sigma0, is far inside 3.29;
    // Pope's tau, scaled by the a posteriori sigma, is far beyond its value.
    const double noise = 0.01;
    const std::size_t planted = 17;
    std::vector<double> points = CirclePoints(10, 50, noise, 5);
    const std::vector<double> clean = points;
    PushOut(points, planted, 15 * noise);

    const FitResult baarda = Fit(points, Circle, 1, Orthogonal(OutlierTest::Baarda));
    ASSERT_TRUE(baarda.Solved());
    EXPECT_TRUE(baarda.Outliers().empty());
    EXPECT_EQ(ValueAfter(baarda, "Outlier test of the points         "), "***PASSES***");

    const FitResult pope = Fit(points, Circle, 1, Orthogonal(OutlierTest::Pope));
    ASSERT_TRUE(pope.Solved());
    EXPECT_NEAR(pope.OutlierCritical(), ReferenceTau(0.001, 47), 1e-9);
    ASSERT_EQ(pope.Outliers(), (std::vector<std::int32_t>{std::int32_t(planted)}));
    // tau = v / (s0 sqrt(r)): the w of the same residual and redundancy
    // with s0 in place of sigma0 = 1.
    const double tau = pope.StandardizedResiduals()[planted] / pope.StdDev();
    EXPECT_GT(tau, pope.OutlierCritical());
    EXPECT_NEAR(pope.OutlierStatistics()[0], tau, 1e-9 * tau);
    EXPECT_EQ(ValueAfter(pope, "Outlier test                       "), "Pope's tau, a posteriori std. dev.");
    EXPECT_EQ(ValueAfter(pope, "Outliers expected by chance        "), "0.050000");

    // Without the error Pope flags nothing.
    const FitResult none = Fit(clean, Circle, 1, Orthogonal(OutlierTest::Pope));
    ASSERT_TRUE(none.Solved());
    EXPECT_TRUE(none.Outliers().empty());
}

TEST(OutlierTest, PopesSecondPointIsTestedWithoutTheFirst)
{
    // Two gross errors: the second point's tau and critical value are those
    // of the adjustment of the 49 other points, made anew.
    const double noise = 0.01;
    const std::size_t first = 20, second = 21;
    std::vector<double> points = CirclePoints(10, 50, noise, 9);
    PushOut(points, first, 40 * noise);
    PushOut(points, second, 9 * noise);
    const FitResult pope = Fit(points, Circle, 1, Orthogonal(OutlierTest::Pope));
    ASSERT_TRUE(pope.Solved());
    ASSERT_EQ(pope.Outliers(), (std::vector<std::int32_t>{std::int32_t(first), std::int32_t(second)}));

    std::vector<double> without = points;
    without.erase(without.begin() + std::ptrdiff_t(2 * first), without.begin() + std::ptrdiff_t(2 * first + 2));
    const FitResult refit = Fit(without, Circle, 1, Orthogonal(OutlierTest::Pope));
    ASSERT_TRUE(refit.Solved());
    const double tau = refit.StandardizedResiduals()[second - 1] / refit.StdDev();
    EXPECT_NEAR(pope.OutlierStatistics()[1], tau, 0.01 * std::fabs(tau));
    const std::vector<OutlierLine> lines = OutlierLines(pope);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].point, int(second) + 1);
    EXPECT_EQ(lines[0].rest, "");
    ASSERT_EQ(lines[1].rest.compare(0, 11, " (critical "), 0) << lines[1].rest;
    EXPECT_NEAR(std::stod(lines[1].rest.substr(11)), ReferenceTau(0.001, 46), 5e-7);
}

TEST(OutlierTest, SidakKeepsTheChanceFlagsOfManyPointsAtAlpha0)
{
    // 2000 points with the true sigma and alpha0 = 0.05: Baarda's test
    // flags about a hundred good points by chance, Sidak's only the gross
    // error, against the normal quantile of 1 - (1 - 0.05)^(1 / 2000).
    const double sigma = 0.05;
    const std::size_t n = 2000, planted = 777;
    std::vector<double> points = CirclePoints(100, int(n), sigma, 13);
    PushOut(points, planted, 10 * sigma);

    const FitResult baarda = Fit(points, Circle, 1, Orthogonal(OutlierTest::Baarda, sigma, 0.05));
    ASSERT_TRUE(baarda.Solved());
    EXPECT_GT(baarda.Outliers().size(), 60u);
    EXPECT_DOUBLE_EQ(baarda.OutliersExpected(), 100);

    const FitResult sidak = Fit(points, Circle, 1, Orthogonal(OutlierTest::Sidak, sigma, 0.05));
    ASSERT_TRUE(sidak.Solved());
    const double each = 1 - std::pow(0.95, 1.0 / double(n));
    EXPECT_NEAR(sidak.OutlierCritical(), ReferenceNormal(each), 1e-8);
    EXPECT_NEAR(sidak.OutliersExpected(), double(n) * each, 1e-12);
    // Flagged are exactly the points whose w passes it.
    std::vector<std::int32_t> beyond;
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(sidak.StandardizedResiduals()[i]) > ReferenceNormal(each))
            beyond.push_back(std::int32_t(i));
    EXPECT_EQ(beyond, (std::vector<std::int32_t>{std::int32_t(planted)}));
    EXPECT_EQ(sidak.Outliers(), beyond);
    EXPECT_EQ(ValueAfter(sidak, "Outlier test                       "), "Baarda's w, Sidak's significance");
}

TEST(OutlierTest, TheReportListsTheFiftyLargestAndCountsTheRest)
{
    // 10^5 points with the true sigma and alpha0 = 0.05: some 5000 are
    // flagged by chance, all at once.
    const double sigma = 0.05;
    const std::size_t n = 100000;
    const std::vector<double> points = CirclePoints(100, int(n), sigma, 17);
    const FitResult result = Fit(points, Circle, 1, Orthogonal(OutlierTest::Baarda, sigma, 0.05));
    ASSERT_TRUE(result.Solved());
    const std::vector<double>& statistics = result.OutlierStatistics();
    ASSERT_GT(statistics.size(), 4000u);

    std::vector<double> largest;
    for (const double w : statistics)
        largest.push_back(std::fabs(w));
    std::sort(largest.begin(), largest.end(), std::greater<double>());
    const std::vector<OutlierLine> lines = OutlierLines(result);
    ASSERT_EQ(lines.size(), 50u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_NEAR(std::fabs(lines[k].statistic), largest[k], 5e-7 * largest[k]) << k;
        // And its point is one with that statistic.
        const auto at = std::lower_bound(result.Outliers().begin(), result.Outliers().end(), lines[k].point - 1);
        ASSERT_TRUE(at != result.Outliers().end());
        EXPECT_NEAR(statistics[std::size_t(at - result.Outliers().begin())], lines[k].statistic, 5e-6) << k;
    }
    EXPECT_EQ(ValueAfter(result, "Outliers not listed                "), std::to_string(statistics.size() - 50));
    EXPECT_EQ(ValueAfter(result, "Outliers expected by chance        "), "5000.000000");
    // The whole report stays short: each list in it is bounded.
    EXPECT_LT(result.Lines().size(), 200u);
}

} // namespace
