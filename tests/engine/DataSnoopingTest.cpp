// The orthogonal method's outlier search as the report and the result give
// it: neighbouring gross errors found one after the other, the chance
// outliers of many points flagged in one pass, and the order of the
// "Outlier:" lines when the points lie in different blocks of the passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/ReportTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The two-sided normal quantile at 1 - 0.001 / 2, from the published table.
constexpr double kCritical = 3.2905267314919255;

FitOptions Orthogonal(double sigma, int threads = 0)
{
    FitOptions options;
    options.method = FitMethod::Orthogonal;
    options.aprioriSigma = sigma;
    options.threads = threads;
    return options;
}

// `count` points of the ellipse about (xc, yc) with semi-axes a, b turned
// by t, over the angles [from, from + span), with seeded normal noise.
std::vector<double> Arc(double xc, double yc, double a, double b, double t, double from, double span, int count,
                        double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    std::vector<double> points;
    for (int k = 0; k < count; ++k) {
        const double phi = from + span * k / count;
        const double u = a * std::cos(phi), w = b * std::sin(phi);
        points.push_back(xc + u * std::cos(t) - w * std::sin(t) + noise(random));
        points.push_back(yc + u * std::sin(t) + w * std::cos(t) + noise(random));
    }
    return points;
}

// Moves point i away from (xc, yc) by `by`.
void PushOut(std::vector<double>& points, std::size_t i, double xc, double yc, double by)
{
    const double dx = points[2 * i] - xc, dy = points[2 * i + 1] - yc;
    const double rho = std::hypot(dx, dy);
    points[2 * i] += by * dx / rho;
    points[2 * i + 1] += by * dy / rho;
}

struct OutlierLine {
    int point = 0;  // numbered from 1, as the report does
    double statistic = 0;
};

std::vector<OutlierLine> OutlierLines(const std::vector<std::string>& lines)
{
    std::vector<OutlierLine> found;
    const std::string label = "Outlier: point ";
    for (const std::string& line : lines) {
        if (line.compare(0, label.size(), label) != 0)
            continue;
        EXPECT_GE(line.size(), 36u) << line;
        found.push_back({std::stoi(line.substr(label.size())), std::stod(line.substr(35))});
    }
    return found;
}

TEST(DataSnooping, TwoNeighbouringGrossErrorsAreFlaggedOneAfterTheOther)
{
    struct Case {
        const char* name;
        FitShape shape;
        double b;  // the second semi-axis
    };
    const Case cases[] = {{"circle", Circle, 20}, {"ellipse", Ellipse, 11}};
    const double sigma = 0.01;
    const std::size_t first = 10, second = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> points = Arc(40, -30, 20, c.b, 0.3, 0.2, 2 * kPi, 30, sigma, 61);
        PushOut(points, first, 40, -30, 30 * sigma);
        PushOut(points, second, 40, -30, 16 * sigma);

        const FitRun run = RunFit(c.shape, points, 1, Orthogonal(sigma));
        ASSERT_TRUE(run.solved) << run.lines.back();
        EXPECT_EQ(run.result.outliers, (std::vector<std::int32_t>{std::int32_t(first), std::int32_t(second)}));
        const std::vector<OutlierLine> found = OutlierLines(run.lines);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].point, int(first) + 1);
        EXPECT_EQ(found[1].point, int(second) + 1);
        EXPECT_NEAR(found[0].statistic, run.result.standardizedResiduals[first], 1e-6);

        // The second one's w is what an adjustment without the first gives
        // it: the fit of the other 29 points, made anew.
        std::vector<double> without = points;
        without.erase(without.begin() + std::ptrdiff_t(2 * first), without.begin() + std::ptrdiff_t(2 * first + 2));
        const FitRun refit = RunFit(c.shape, without, 1, Orthogonal(sigma));
        ASSERT_TRUE(refit.solved);
        const double reference = refit.result.standardizedResiduals[second - 1];
        EXPECT_GT(std::fabs(reference), kCritical);
        EXPECT_NEAR(found[1].statistic, reference, 0.01 * std::fabs(reference));
        // With the first one neighbouring it, its plain w is far from that.
        EXPECT_GT(std::fabs(run.result.standardizedResiduals[second] - reference), 0.05 * std::fabs(reference));
    }
}

// A 3 x 3 symmetric matrix inverted by its cofactors, in long double.
void InvertSymmetric3(const long double m[3][3], long double inverse[3][3])
{
    const long double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const long double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const long double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const long double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    inverse[0][0] = c00 / det;
    inverse[0][1] = inverse[1][0] = c01 / det;
    inverse[0][2] = inverse[2][0] = c02 / det;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inverse[1][2] = inverse[2][1] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

TEST(DataSnooping, ChanceOutliersOfManyPointsWithTheTrueSigmaAreThoseBeyondTheCriticalValue)
{
    // 20000 points of a circle with the a priori sigma equal to the noise:
    // some twenty pass the critical value by chance, on both sides of the
    // circle, none able to move another's w.
    const double sigma = 0.05, xc = 300, yc = -200, radius = 100;
    const std::size_t n = 20000;
    const std::vector<double> points = Arc(xc, yc, radius, radius, 0, 0, 2 * kPi, int(n), sigma, 71);
    const FitRun run = RunFit(Circle, points, 1, Orthogonal(sigma));
    ASSERT_TRUE(run.solved);
    EXPECT_NEAR(run.result.outlierCritical, kCritical, 1e-12);

    // The test made here: at the adjusted circle, the signed distances,
    // the design rows of the distance (the gradient with respect to the
    // centre and the radius), N = sum a a', r = 1 - a' N^-1 a and
    // w = d / (sigma sqrt(r)).
    const long double a0 = run.Unknown(0), b0 = run.Unknown(1), r0 = run.Unknown(2);
    std::vector<long double> distance(n), rows(3 * n);
    long double normal[3][3] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const long double dx = points[2 * i] - a0, dy = points[2 * i + 1] - b0;
        const long double rho = std::sqrt(dx * dx + dy * dy);
        distance[i] = rho - r0;
        const long double row[3] = {-dx / rho, -dy / rho, -1};
        for (int j = 0; j < 3; ++j) {
            rows[3 * i + j] = row[j];
            for (int k = 0; k < 3; ++k)
                normal[j][k] += row[j] * row[k];
        }
    }
    long double q[3][3];
    InvertSymmetric3(normal, q);
    std::vector<std::int32_t> beyond;
    int above = 0, below = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long double* a = &rows[3 * i];
        long double quadratic = 0;
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                quadratic += a[j] * q[j][k] * a[k];
        const long double w = distance[i] / (sigma * std::sqrt(1 - quadratic));
        EXPECT_NEAR(std::fabs(run.Residual(int(i))), double(std::fabs(distance[i])), 1e-9) << i;
        if (std::fabs(w) > kCritical) {
            beyond.push_back(std::int32_t(i));
            (w > 0 ? above : below) += 1;
        }
    }
    EXPECT_GT(beyond.size(), 5u);
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    EXPECT_EQ(run.result.outliers, beyond);
    // The report lists each of them, with its plain w.
    const std::vector<OutlierLine> found = OutlierLines(run.lines);
    ASSERT_EQ(found.size(), beyond.size());
    for (const OutlierLine& line : found)
        EXPECT_TRUE(std::binary_search(beyond.begin(), beyond.end(), std::int32_t(line.point - 1))) << line.point;
}

TEST(DataSnooping, OutliersInDifferentBlocksAreListedLargestFirst)
{
    // Three gross errors in three blocks of the passes, the largest in the
    // middle one and the smallest in the first: each round of the search
    // must take the largest w of all blocks, not the first block's. The
    // noise is below the a priori sigma, so that no good point is flagged
    // by chance.
    const double sigma = 0.01, xc = 10, yc = 20;
    const std::size_t block = BestFit::kBlockRows;
    const std::size_t n = 3 * block + block / 4;
    const std::size_t small = block / 5, large = block + block / 3, middle = 2 * block + block / 2;
    std::vector<double> points = Arc(xc, yc, 50, 50, 0, 0, 2 * kPi, int(n), 0.7 * sigma, 81);
    PushOut(points, small, xc, yc, 25 * sigma);
    PushOut(points, large, xc, yc, -90 * sigma);
    PushOut(points, middle, xc, yc, 50 * sigma);

    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const FitRun run = RunFit(Circle, points, 1, Orthogonal(sigma, threads));
        ASSERT_TRUE(run.solved);
        EXPECT_EQ(run.result.outliers,
                  (std::vector<std::int32_t>{std::int32_t(small), std::int32_t(large), std::int32_t(middle)}));
        const std::vector<OutlierLine> found = OutlierLines(run.lines);
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0].point, int(large) + 1);
        EXPECT_EQ(found[1].point, int(middle) + 1);
        EXPECT_EQ(found[2].point, int(small) + 1);
        for (std::size_t k = 1; k < found.size(); ++k)
            EXPECT_GT(std::fabs(found[k - 1].statistic), std::fabs(found[k].statistic)) << k;
        EXPECT_LT(found[0].statistic, 0);
        EXPECT_GT(found[1].statistic, 0);
    }
}

} // namespace
