/*
 * Tests NiceTicks against a brute-force model built here. SmallestStep tries round steps in
 * ascending order and counts their multiples with MultiplesWithin, and random ranges then compare
 * step, count and tick values with what it finds. Separate tables cover ranges that must give no
 * ticks and the exact label texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "views/PlotAxes.h"

namespace {

// Multiples n * step within [low, high], found by walking n one by one.
std::vector<double> MultiplesWithin(double low, double high, double step)
{
    std::vector<double> values;
    // Starts two multiples early and runs up to one step past high, so that rounding in low / step
    // cannot lose a multiple at either end. The test inside the loop alone decides what belongs to
    // the range.
    for (long long n = (long long)(std::floor(low / step)) - 2; n * step <= high + step; ++n)
        if (n * step >= low && n * step <= high)
            values.push_back(n * step);
    return values;
}

// The smallest of 1, 2, 5 x 10^k, k from -12 to 12, with at most `most`
// (up to 50) multiples within the range.
double SmallestStep(double low, double high, int most)
{
    // Candidates rise strictly (1, 2, 5, 10, 20 ...), so the first one that passes is the
    // smallest.
    for (int k = -12; k <= 12; ++k)
        for (const double m : {1.0, 2.0, 5.0}) {
            const double step = m * std::pow(10.0, k);
            // At least 100 multiples: more than any case asks for.
            if ((high - low) / step > 101)
                continue;
            // For -0.35 ... 0.35 and at most 4, step 0.1 has seven multiples and fails, while 0.2
            // has three (-0.2, 0, 0.2) and is returned.
            if (int(MultiplesWithin(low, high, step).size()) <= most)
                return step;
        }
    return 0.0;
}

TEST(NiceTicks, ChoosesTheSmallestRoundStepThatGivesAtMostTheTicksAsked)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(-6.0, 7.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> most(2, 15);
    for (int trial = 0; trial < 2000; ++trial) {
        // The exponent is drawn evenly rather than the size, so tiny and huge ranges turn up
        // equally often.
        const double size = std::pow(10.0, exponent(random));
        // Near the origin and far from it, as survey coordinates are.
        const double offset = trial % 2 == 0 ? size * 3 * unit(random) : 5e6 * unit(random);
        // Each end lies 0.1 to 0.9 sizes from the offset, which keeps low below high.
        const double low = offset - size * (0.5 + unit(random) * 0.4);
        const double high = offset + size * (0.5 + unit(random) * 0.4);
        const int n = most(random);
        const AxisTicks ticks = NiceTicks(low, high, n);
        const double expected = SmallestStep(low, high, n);
        ASSERT_GT(expected, 0.0);
        // The tolerance is relative because steps differ by many powers of ten from trial to
        // trial.
        ASSERT_NEAR(ticks.step, expected, expected * 1e-9) << low << " ... " << high << ", at most " << n;
        const std::vector<double> values = MultiplesWithin(low, high, expected);
        ASSERT_EQ(ticks.count, int(values.size())) << low << " ... " << high;
        for (int i = 0; i < ticks.count; ++i) {
            ASSERT_NEAR(ticks.Value(i), values[std::size_t(i)], expected * 1e-6);
            // The bounds have no tolerance: a tick may not leave the range even by a rounding
            // error.
            ASSERT_GE(ticks.Value(i), low);
            ASSERT_LE(ticks.Value(i), high);
        }
    }
}

TEST(NiceTicks, GivesNoTicksForARangeWithoutSize)
{
    const double inf = std::numeric_limits<double>::infinity();
    // In turn a single point, a reversed range, an infinite end on either side, and a NaN.
    for (const auto& range : {std::pair<double, double>{1, 1}, {2, 1}, {0, inf}, {-inf, 0}, {std::nan(""), 1}}) {
        const AxisTicks ticks = NiceTicks(range.first, range.second, 5);
        EXPECT_EQ(ticks.count, 0) << range.first << " ... " << range.second;
        EXPECT_EQ(ticks.step, 0.0);
    }
}

struct LabelCase {
    double low;
    double high;
    int most;
    std::vector<const char*> labels;
};

TEST(NiceTicks, LabelsCarryTheDecimalsOfTheStepAndAllTheDigits)
{
    // In the fourth case step 0.001 would give six ticks, so 0.002 is taken, and its three
    // decimals appear in each label.
    const LabelCase cases[] = {
        {-0.35, 0.35, 4, {"-0.2", "0.0", "0.2"}},
        {-0.05, 0.45, 3, {"0.0", "0.2", "0.4"}},
        {412329.5, 412361.2, 4, {"412330", "412340", "412350", "412360"}},
        {5712345.0102, 5712345.0161, 3, {"5712345.012", "5712345.014", "5712345.016"}},
        {-250, 1250, 4, {"0", "500", "1000"}},
        {0.00011, 0.00049, 2, {"0.0002", "0.0004"}},
    };
    for (const LabelCase& c : cases) {
        const AxisTicks ticks = NiceTicks(c.low, c.high, c.most);
        ASSERT_EQ(ticks.count, int(c.labels.size())) << c.low;
        for (int i = 0; i < ticks.count; ++i)
            EXPECT_EQ(ticks.Label(i).toStdString(), c.labels[std::size_t(i)]) << c.low;
    }
}

} // namespace
