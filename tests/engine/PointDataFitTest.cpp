// The fit with what the points carry: points left out of the adjustment
// (checked against the published circle of Gander, Golub and Strebel and
// against residuals worked out here), points named in the report's lists,
// and variance components by group (checked against closed forms, the
// truth of drawn points and an own weighted circle fit at the fixed point).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/Fit.h"
#include "engine/FitResult.h"
#include "engine/PointData.h"

namespace {

const std::vector<double> kCircle = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
// Their geometric circle, as published.
constexpr double kCx = 4.7398, kCy = 2.9835, kR = 4.7142;

FitSettings Settings(FitMethod method, double sigma = 1)
{
    FitSettings settings;
    settings.method = method;
    settings.aprioriSigma = sigma;
    return settings;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A gross point is left out, first, in the middle or last: the circle is
// that of the six others, and the left-out point's residual and foot come
// from that circle as worked out here.
TEST(PointsLeftOut, TheCircleIsThatOfTheUsedPointsAndEveryPointHasItsResidual)
{
    for (const std::size_t at : {std::size_t(0), std::size_t(3), std::size_t(6)}) {
        std::vector<double> points = kCircle;
        points.insert(points.begin() + std::ptrdiff_t(2 * at), {20.0, 25.0});
        PointData data;
        data.used.assign(7, 1);
        data.used[at] = 0;
        const FitResult r = Fit(points, data, Circle, 1, Settings(FitMethod::Orthogonal));
        ASSERT_TRUE(r.Solved()) << at << r.Report();
        EXPECT_NEAR(r.Solution()[0], kCx, 1e-4) << at;
        EXPECT_NEAR(r.Solution()[1], kCy, 1e-4) << at;
        EXPECT_NEAR(r.Solution()[2], kR, 1e-4) << at;
        EXPECT_EQ(r.DegreesOfFreedom(), 3) << at;
        ASSERT_EQ(r.Residuals().size(), 7u);
        ASSERT_EQ(r.Adjusted().size(), 14u);
        ASSERT_EQ(r.Used().size(), 7u);
        const double cx = r.Solution()[0], cy = r.Solution()[1], rad = r.Solution()[2];
        const double rho = std::hypot(20 - cx, 25 - cy);
        EXPECT_NEAR(std::fabs(r.Residuals()[at]), rho - rad, 1e-9) << at;
        EXPECT_NEAR(r.Adjusted()[2 * at], cx + (20 - cx) * rad / rho, 1e-9) << at;
        EXPECT_NEAR(r.Adjusted()[2 * at + 1], cy + (25 - cy) * rad / rho, 1e-9) << at;
        EXPECT_EQ(r.Redundancy()[at], 0) << at;
        EXPECT_TRUE(std::isnan(r.StandardizedResiduals()[at])) << at;
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(r.Used()[i], i != at);
            if (i == at)
                continue;
            const double x = points[2 * i], y = points[2 * i + 1];
            EXPECT_NEAR(std::fabs(r.Residuals()[i]), std::fabs(std::hypot(x - cx, y - cy) - rad), 1e-9) << at;
        }
        EXPECT_TRUE(Contains(r.Report(), "Points left out of the adjustment: " + std::to_string(at + 1) + "\n"))
            << r.Report();
    }
}

// The condition method adjusts the used points alone too, and gives the
// left-out point its condition's misclosure.
TEST(PointsLeftOut, TheConditionMethodGivesTheConditionsResidual)
{
    std::vector<double> points = kCircle;
    points.insert(points.begin() + 4, {15.0, -3.0});
    PointData data;
    data.used = {1, 1, 0, 1, 1, 1, 1};
    const FitSettings condition = Settings(FitMethod::Condition);
    const FitResult r = Fit(points, data, Circle, 1, condition);
    const FitResult alone = Fit(kCircle, Circle, 1, condition);
    ASSERT_TRUE(r.Solved() && alone.Solved());
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_DOUBLE_EQ(r.Solution()[j], alone.Solution()[j]);
    const double a = r.Solution()[0], b = r.Solution()[1], c = r.Solution()[2];
    EXPECT_NEAR(r.Residuals()[2], (15 - a) * (15 - a) + (-3 - b) * (-3 - b) - c * c, 1e-9);
}

// Too few used points: the message counts the used ones; robust estimation
// together with points left out is refused.
TEST(PointsLeftOut, TooFewUsedPointsAndRobustEstimationAreRefused)
{
    PointData data;
    data.used = {1, 0, 0, 0, 1, 1};
    const FitResult few = Fit(kCircle, data, Circle, 1, Settings(FitMethod::Orthogonal));
    EXPECT_FALSE(few.Solved());
    EXPECT_EQ(few.Message(), "No solution. Too few input points, need 1 or more.");
    data.used = {1, 0, 1, 1, 1, 1};
    FitSettings robust = Settings(FitMethod::Orthogonal);
    robust.reweight = Reweighting::Huber;
    const FitResult refused = Fit(kCircle, data, Circle, 1, robust);
    EXPECT_EQ(refused.Status(), FitStatus::Rejected);
    EXPECT_TRUE(Contains(refused.Message(), "points left out")) << refused.Message();
}

// Twelve points on a circle of radius 10 with a small alternating error,
// the eighth of them 0.3 off; the third is left out.
std::vector<double> OutlierCircle()
{
    std::vector<double> points;
    for (int i = 0; i < 12; ++i) {
        const double t = 2 * M_PI * i / 12;
        const double r = 10 + (i % 2 == 0 ? 0.004 : -0.004) + (i == 7 ? 0.3 : 0);
        points.insert(points.end(), {r * std::cos(t), r * std::sin(t)});
    }
    return points;
}

// The outlier after a left-out point keeps its own number and name in
// the result and the report; without names the report names none.
TEST(PointsNamed, ListsNameThePointsByTheirOwnNumberAndName)
{
    const std::vector<double> points = OutlierCircle();
    PointData data;
    data.used.assign(12, 1);
    data.used[2] = 0;
    for (int i = 0; i < 12; ++i)
        data.ids.push_back("P-" + std::to_string(100 + i));
    const FitSettings settings = Settings(FitMethod::Orthogonal, 0.005);
    const FitResult named = Fit(points, data, Circle, 1, settings);
    ASSERT_TRUE(named.Solved()) << named.Report();
    ASSERT_EQ(named.Outliers().size(), 1u) << named.Report();
    EXPECT_EQ(named.Outliers()[0], 7);
    EXPECT_TRUE(Contains(named.Report(), "Outlier: point 8 (P-107)")) << named.Report();
    EXPECT_TRUE(Contains(named.Report(), "Points left out of the adjustment: 3 (P-102)\n")) << named.Report();
    EXPECT_EQ(named.PointIds(), data.ids);

    data.ids.clear();
    const FitResult unnamed = Fit(points, data, Circle, 1, settings);
    EXPECT_TRUE(Contains(unnamed.Report(), "Outlier: point 8 ")) << unnamed.Report();
    EXPECT_FALSE(Contains(unnamed.Report(), "(P-")) << unnamed.Report();
    EXPECT_TRUE(unnamed.PointIds().empty());
}

// --- Variance components by group ------------------------------------------

FitSettings Components(double sigma = 1)
{
    FitSettings settings = Settings(FitMethod::Orthogonal, sigma);
    settings.varianceComponents = true;
    return settings;
}

// One group: its factor is the plain fit's a posteriori variance of unit
// weight, so sigma is sqrt(sum d^2 / (n - 3)) with the published circle's
// distances.
TEST(VarianceComponents, OneGroupGivesThePlainFitsStdDevOfUnitWeight)
{
    double sum = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const double d = std::hypot(kCircle[2 * i] - kCx, kCircle[2 * i + 1] - kCy) - kR;
        sum += d * d;
    }
    for (const double sigma0 : {1.0, 0.2}) {
        const FitResult r = Fit(kCircle, PointData(), Circle, 1, Components(sigma0));
        ASSERT_TRUE(r.Solved()) << r.Report();
        ASSERT_TRUE(r.VarianceComponentsMade());
        ASSERT_EQ(r.VarianceComponents().size(), 1u);
        const VarianceComponent& g = r.VarianceComponents()[0];
        EXPECT_TRUE(r.VarianceComponentsSettled());
        EXPECT_EQ(g.points, 6u);
        EXPECT_NEAR(g.redundancy, 3, 1e-9);
        EXPECT_NEAR(g.sigma, std::sqrt(sum / 3), 1e-4) << sigma0;
        EXPECT_NEAR(g.factor, sum / 3 / (sigma0 * sigma0), 1e-3 * g.factor) << sigma0;
    }
}

// 200 points each of two groups on one circle, drawn with 0.01 and 0.05.
struct TwoGroups {
    std::vector<double> points;
    PointData data;
};

TwoGroups Drawn(const std::string& fine, const std::string& coarse)
{
    TwoGroups t;
    std::mt19937_64 random(20261221);
    const auto normal = [&]() {
        const double u1 = (double(random() >> 11) + 0.5) / 9007199254740992.0;
        const double u2 = double(random() >> 11) / 9007199254740992.0;
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    };
    for (int i = 0; i < 400; ++i) {
        const double t0 = 2 * M_PI * i / 400;
        const double s = i % 2 == 0 ? 0.01 : 0.05;
        t.points.push_back(3 + 20 * std::cos(t0) + s * normal());
        t.points.push_back(-1 + 20 * std::sin(t0) + s * normal());
        t.data.groups.push_back(i % 2 == 0 ? fine : coarse);
    }
    return t;
}

TEST(VarianceComponents, TwoGroupsFindTheirDrawnStdDevsAtTheFixedPoint)
{
    const TwoGroups t = Drawn("fine", "coarse");
    const FitResult r = Fit(t.points, t.data, Circle, 1, Components());
    ASSERT_TRUE(r.Solved()) << r.Report();
    ASSERT_EQ(r.VarianceComponents().size(), 2u);
    EXPECT_TRUE(r.VarianceComponentsSettled());
    const VarianceComponent& fine = r.VarianceComponents()[0];
    const VarianceComponent& coarse = r.VarianceComponents()[1];
    EXPECT_EQ(fine.group, "fine");
    EXPECT_NEAR(fine.sigma, 0.01, 0.001);
    EXPECT_NEAR(coarse.sigma, 0.05, 0.005);
    // Recomputed from the final fit's residuals and redundancy numbers:
    // each group's Omega equals its redundancy, and together they are the
    // degrees of freedom.
    double omega[2] = {0, 0}, redundancy[2] = {0, 0};
    for (std::size_t i = 0; i < 400; ++i) {
        const double s = (i % 2 == 0 ? fine : coarse).sigma;
        omega[i % 2] += r.Residuals()[i] * r.Residuals()[i] / (s * s);
        redundancy[i % 2] += r.Redundancy()[i];
    }
    EXPECT_NEAR(redundancy[0] + redundancy[1], 397, 1e-6);
    EXPECT_NEAR(omega[0] / redundancy[0], 1, 1e-6);
    EXPECT_NEAR(omega[1] / redundancy[1], 1, 1e-6);
    EXPECT_NEAR(fine.redundancy, redundancy[0], 1e-6);
    EXPECT_TRUE(Contains(r.Report(), "Variance components by group")) << r.Report();

    // The same points with the labels swapped swap the answers.
    TwoGroups swapped = Drawn("coarse", "fine");
    const FitResult s = Fit(swapped.points, swapped.data, Circle, 1, Components());
    ASSERT_TRUE(s.Solved());
    EXPECT_EQ(s.VarianceComponents()[0].group, "coarse");
    EXPECT_NEAR(s.VarianceComponents()[0].sigma, fine.sigma, 1e-9);
    EXPECT_NEAR(s.VarianceComponents()[1].sigma, coarse.sigma, 1e-9);
}

// The circle minimising sum d_i^2 / s_i^2, by Gauss-Newton written here.
void WeightedCircle(const std::vector<double>& points, const std::vector<double>& s, double u[3])
{
    for (int round = 0; round < 200; ++round) {
        double n[3][3] = {}, g[3] = {};
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double dx = points[2 * i] - u[0], dy = points[2 * i + 1] - u[1];
            const double rho = std::hypot(dx, dy);
            const double a[3] = {-dx / rho, -dy / rho, -1};
            const double d = rho - u[2], w = 1 / (s[i] * s[i]);
            for (int j = 0; j < 3; ++j) {
                g[j] -= w * a[j] * d;
                for (int k = 0; k < 3; ++k)
                    n[j][k] += w * a[j] * a[k];
            }
        }
        // Cramer's rule for the 3 x 3 step.
        const auto det = [](double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d0 = det(n);
        for (int j = 0; j < 3; ++j) {
            double m[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m[r][c] = c == j ? g[r] : n[r][c];
            u[j] += det(m) / d0;
        }
    }
}

TEST(VarianceComponents, TheFinalFitIsTheWeightedCircleOfTheEstimatedStdDevs)
{
    PointData data;
    data.groups = {"a", "a", "a", "b", "b", "b"};
    const FitResult r = Fit(kCircle, data, Circle, 1, Components());
    ASSERT_TRUE(r.Solved()) << r.Report();
    ASSERT_EQ(r.VarianceComponents().size(), 2u);
    const double sa = r.VarianceComponents()[0].sigma, sb = r.VarianceComponents()[1].sigma;
    std::vector<double> s = {sa, sa, sa, sb, sb, sb};
    double u[3] = {kCx, kCy, kR};
    WeightedCircle(kCircle, s, u);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(r.Solution()[std::size_t(j)], u[j], 1e-7) << j;
    // Three points and three unknowns: the circle through b's points
    // leaves b no redundancy, its variance drops towards 0 and can no
    // longer be estimated, while a's Omega equals its redundancy, which is
    // then all the degrees of freedom.
    double omega = 0, redundancy = 0, rest = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const double d = std::hypot(kCircle[2 * i] - u[0], kCircle[2 * i + 1] - u[1]) - u[2];
        (i < 3 ? redundancy : rest) += r.Redundancy()[i];
        if (i < 3)
            omega += d * d / (s[i] * s[i]);
    }
    EXPECT_NEAR(redundancy, 3, 1e-5);
    EXPECT_NEAR(omega / redundancy, 1, 1e-6);
    EXPECT_LT(rest, 1e-5);
    EXPECT_TRUE(r.VarianceComponents()[0].estimated);
    EXPECT_FALSE(r.VarianceComponents()[1].estimated);
    EXPECT_LT(sb, 1e-2 * sa);
    EXPECT_TRUE(Contains(r.Report(), "Group b: its redundancy is near 0")) << r.Report();
}

TEST(VarianceComponents, TheConditionMethodIsRefusedWithASentence)
{
    FitSettings settings = Components();
    settings.method = FitMethod::Condition;
    const FitResult r = Fit(kCircle, PointData(), Circle, 1, settings);
    EXPECT_EQ(r.Status(), FitStatus::Rejected);
    EXPECT_TRUE(Contains(r.Message(), "need the orthogonal method")) << r.Message();
    std::string why;
    EXPECT_FALSE(settings.IsValid(&why));
}

} // namespace
