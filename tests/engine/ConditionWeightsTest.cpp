// The condition method with a precision per point: the line against the
// weighted regression in closed form, the circle and the ellipse against the
// stationarity of their weighted sums written here, equal precision against
// the plain fit, and the a priori standard deviations of exact fits against
// the cofactor matrix formed here from the design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Fit.h"
#include "engine/FitResult.h"
#include "engine/PointPrecision.h"

namespace {

const std::vector<double> kCircle = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
const std::vector<double> kLine = {0, 0.1, 1, 0.9, 2, 2.3, 3, 2.8, 4, 4.2, 5, 4.9, 6, 6.3};

// Points all round the ellipse of centre (xc, yc), semi-axes a and b and
// rotation t, at equal steps of the parameter, each moved off it along x and
// y by the given amounts: a figure the condition equations determine well
// (Gander, Golub and Strebel's arc leads them, weighted or not, astray).
std::vector<double> AllRound(double xc, double yc, double a, double b, double t, const std::vector<double>& dx,
                             const std::vector<double>& dy)
{
    std::vector<double> points;
    const double pi = std::acos(-1.0);
    for (std::size_t i = 0; i < dx.size(); ++i) {
        const double phi = 2 * pi * double(i) / double(dx.size()) + 0.1;
        const double u = a * std::cos(phi);
        const double w = b * std::sin(phi);
        points.push_back(xc + u * std::cos(t) - w * std::sin(t) + dx[i]);
        points.push_back(yc + u * std::sin(t) + w * std::cos(t) + dy[i]);
    }
    return points;
}
const std::vector<double> kRoundCircle =
    AllRound(3, 4, 5, 5, 0, {0.2, -0.1, 0.05, 0.3, -0.25, 0.1, -0.05, 0.15}, {-0.1, 0.25, -0.2, 0.05, 0.1, -0.3, 0.2, 0.0});
const std::vector<double> kRoundEllipse =
    AllRound(2, 1, 6, 3, 0.4, {0.2, -0.1, 0.05, 0.3, -0.25, 0.1, -0.05, 0.15, -0.2, 0.1},
             {-0.1, 0.25, -0.2, 0.05, 0.1, -0.3, 0.2, 0.0, 0.15, -0.15});

FitSettings Settings(FitMethod method = FitMethod::Condition, double sigma = 1)
{
    FitSettings settings;
    settings.method = method;
    settings.aprioriSigma = sigma;
    return settings;
}

PointPrecision Precision(std::vector<double> sx, std::vector<double> sy, std::vector<double> sxy = {})
{
    PointPrecision precision;
    precision.sx = std::move(sx);
    precision.sy = std::move(sy);
    precision.sxy = std::move(sxy);
    return precision;
}

double RelativeGap(double a, double b)
{
    return std::fabs(a - b) / std::max(std::fabs(b), 1e-300);
}

// g^T S g for the gradient g = (gx, gy) and point i's covariance.
double ConditionVariance(const PointPrecision& s, std::size_t i, double gx, double gy)
{
    const double sxy = s.sxy.empty() ? 0.0 : s.sxy[i];
    return gx * gx * s.sx[i] * s.sx[i] + 2 * gx * gy * sxy + gy * gy * s.sy[i] * s.sy[i];
}

// A condition f_i(theta) and its gradient with respect to the point.
struct ConditionValue {
    double f, gx, gy;
};
using Condition = std::function<ConditionValue(const std::vector<double>& theta, double x, double y)>;

ConditionValue CircleCondition(const std::vector<double>& t, double x, double y)
{
    const double dx = x - t[0];
    const double dy = y - t[1];
    return {t[2] * t[2] - dx * dx - dy * dy, -2 * dx, -2 * dy};
}

ConditionValue EllipseCondition(const std::vector<double>& t, double x, double y)
{
    const double c = std::cos(t[4]);
    const double s = std::sin(t[4]);
    const double dx = x - t[0];
    const double dy = y - t[1];
    const double u = dx * c + dy * s;
    const double w = dy * c - dx * s;
    const double a2 = t[2] * t[2];
    const double b2 = t[3] * t[3];
    // d/dx of b^2 u^2 + a^2 w^2 (the sign of f does not matter here).
    return {b2 * u * u + a2 * w * w - a2 * b2, 2 * (b2 * u * c - a2 * w * s), 2 * (b2 * u * s + a2 * w * c)};
}

// sum f_i(theta)^2 / (g_i^T S_i g_i), the weights evaluated at `frozen`.
double FrozenSum(const Condition& condition, const std::vector<double>& points, const PointPrecision& s,
                 const std::vector<double>& frozen, const std::vector<double>& theta)
{
    double sum = 0;
    for (std::size_t i = 0; i < points.size() / 2; ++i) {
        const ConditionValue at = condition(frozen, points[2 * i], points[2 * i + 1]);
        const double f = condition(theta, points[2 * i], points[2 * i + 1]).f;
        sum += f * f / ConditionVariance(s, i, at.gx, at.gy);
    }
    return sum;
}

// The largest relative slope |dF/dtheta_j| / F of F(theta) = FrozenSum at
// theta itself, by central differences: 0 where theta is a fixed point of
// the weights, the minimum of the sum with its weights frozen there.
double FixedPointSlope(const Condition& condition, const std::vector<double>& points, const PointPrecision& s,
                       const std::vector<double>& theta)
{
    const double f0 = FrozenSum(condition, points, s, theta, theta);
    double worst = 0;
    for (std::size_t j = 0; j < theta.size(); ++j) {
        const double h = 1e-5 * std::max(1.0, std::fabs(theta[j]));
        std::vector<double> up = theta;
        std::vector<double> down = theta;
        up[j] += h;
        down[j] -= h;
        const double slope =
            (FrozenSum(condition, points, s, theta, up) - FrozenSum(condition, points, s, theta, down)) / (2 * h);
        worst = std::max(worst, std::fabs(slope) / f0);
    }
    return worst;
}

// --- the line -------------------------------------------------------------------------

// Only y is observed: the weighted regression with weights 1 / sy^2, from
// its 2 x 2 normal equations solved by Cramer's rule; sx must change nothing.
TEST(ConditionWeightsTest, LineIsTheWeightedRegression)
{
    const std::size_t n = kLine.size() / 2;
    const std::vector<double> sy = {0.05, 0.4, 0.1, 0.3, 0.02, 0.2, 0.5};
    const std::vector<std::vector<double>> sxs = {std::vector<double>(n, 1.0), {3, 0.01, 2, 0.5, 7, 0.1, 1}};
    double sw = 0, swx = 0, swxx = 0, swy = 0, swxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 1 / (sy[i] * sy[i]);
        const double x = kLine[2 * i];
        const double y = kLine[2 * i + 1];
        sw += w;
        swx += w * x;
        swxx += w * x * x;
        swy += w * y;
        swxy += w * x * y;
    }
    const double det = swxx * sw - swx * swx;
    const double m = (swxy * sw - swx * swy) / det;
    const double c = (swxx * swy - swx * swxy) / det;
    double omega = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = kLine[2 * i + 1] - (m * kLine[2 * i] + c);
        omega += v * v / (sy[i] * sy[i]);
    }
    const double apriori[2] = {std::sqrt(sw / det), std::sqrt(swxx / det)};
    const double sigma0 = std::sqrt(omega / double(n - 2));
    for (const std::vector<double>& sx : sxs) {
        const FitResult fit = Fit(kLine, Precision(sx, sy), Line, 1, Settings());
        ASSERT_EQ(fit.Status(), FitStatus::Converged) << fit.Report();
        ASSERT_TRUE(fit.PrecisionMade());
        EXPECT_LT(RelativeGap(fit.Solution()[0], m), 1e-12);
        EXPECT_LT(RelativeGap(fit.Solution()[1], c), 1e-12);
        EXPECT_LT(RelativeGap(fit.WeightedSumOfSquares(), omega), 1e-10);
        EXPECT_LT(RelativeGap(fit.StdDev(), sigma0), 1e-10);
        for (std::size_t j = 0; j < 2; ++j) {
            EXPECT_LT(RelativeGap(fit.StdDevsApriori()[j], apriori[j]), 1e-10) << j;
            EXPECT_LT(RelativeGap(fit.StdDevs()[j], sigma0 * apriori[j]), 1e-10) << j;
        }
        // Points move vertically, by their residual.
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(fit.Adjusted()[2 * i], kLine[2 * i]);
            EXPECT_NEAR(fit.Adjusted()[2 * i + 1], m * kLine[2 * i] + c, 1e-12);
        }
        EXPECT_NE(fit.Report().find("Condition equations: precision per point"), std::string::npos);
    }
}

// --- the circle and the ellipse ----------------------------------------------------

// The weights 1 / (g^T S g) depend on the unknowns and are taken at the
// current estimate in every iteration, so the iteration converges to their
// fixed point: the unknowns that minimise sum f_i^2 / (g_i^T S_i g_i) with
// the weights frozen at those very unknowns (not the minimum of the sum with
// the weights moving, whose gradient has the weights' own derivatives too).
// The plain fit is no such point: the check can tell them apart.
TEST(ConditionWeightsTest, CircleAndEllipseConvergeToTheFixedPointOfTheirWeights)
{
    struct Case {
        const char* name;
        FitShape shape;
        const std::vector<double>& points;
        PointPrecision precision;
        Condition condition;
    };
    const std::vector<double> sx = {.1, .1, .2, .2, .3, .3, .05, .4, .02, .25};
    const std::vector<double> sy = {.3, .3, .2, .2, .1, .1, .4, .05, .3, .02};
    const std::vector<double> sxy = {0.02, -0.02, 0.03, 0.0, -0.02, 0.025, 0.01, -0.01, 0.005, -0.004};
    const auto first = [](const std::vector<double>& v, std::size_t n) {
        return std::vector<double>(v.begin(), v.begin() + std::ptrdiff_t(n));
    };
    const Case cases[] = {
        {"circle", Circle, kRoundCircle, Precision(first(sx, 8), first(sy, 8)), CircleCondition},
        {"circle, correlated", Circle, kRoundCircle, Precision(first(sx, 8), first(sy, 8), first(sxy, 8)),
         CircleCondition},
        {"ellipse", Ellipse, kRoundEllipse, Precision(sx, sy), EllipseCondition},
        {"ellipse, correlated", Ellipse, kRoundEllipse, Precision(sx, sy, sxy), EllipseCondition},
    };
    for (const Case& c : cases) {
        const FitResult fit = Fit(c.points, c.precision, c.shape, 1, Settings());
        ASSERT_EQ(fit.Status(), FitStatus::Converged) << c.name << "\n" << fit.Report();
        const FitResult plain = Fit(c.points, c.shape, 0, Settings());
        ASSERT_EQ(plain.Status(), FitStatus::Converged) << c.name;
        EXPECT_LT(FixedPointSlope(c.condition, c.points, c.precision, fit.Solution()), 1e-7) << c.name;
        EXPECT_GT(FixedPointSlope(c.condition, c.points, c.precision, plain.Solution()), 1e-3) << c.name;
        // The weighted sum of squares is that sum at the solution.
        const double sum = FrozenSum(c.condition, c.points, c.precision, fit.Solution(), fit.Solution());
        EXPECT_LT(RelativeGap(fit.WeightedSumOfSquares(), sum), 1e-6) << c.name;
        // Each point moves along S g, its gradient in the metric of its
        // covariance: the cross product of the two vanishes.
        for (std::size_t i = 0; i < c.points.size() / 2; ++i) {
            const double x = c.points[2 * i];
            const double y = c.points[2 * i + 1];
            const ConditionValue at = c.condition(fit.Solution(), x, y);
            const double sxyi = c.precision.sxy.empty() ? 0.0 : c.precision.sxy[i];
            const double mx = c.precision.sx[i] * c.precision.sx[i] * at.gx + sxyi * at.gy;
            const double my = sxyi * at.gx + c.precision.sy[i] * c.precision.sy[i] * at.gy;
            const double cx = fit.Adjusted()[2 * i] - x;
            const double cy = fit.Adjusted()[2 * i + 1] - y;
            EXPECT_LT(std::fabs(cx * my - cy * mx), 1e-6 * std::hypot(cx, cy) * std::hypot(mx, my))
                << c.name << " point " << i;
        }
    }
}

// Every point of standard deviation sigma: the plain fit with that a priori
// sigma, to rounding.
TEST(ConditionWeightsTest, EqualPrecisionIsThePlainFit)
{
    struct Case {
        FitShape shape;
        const std::vector<double>& points;
        double sigma;
    };
    const Case cases[] = {
        {Line, kLine, 0.25}, {Circle, kCircle, 0.1}, {Circle, kRoundCircle, 3}, {Ellipse, kRoundEllipse, 0.05},
    };
    for (const Case& c : cases) {
        const std::size_t n = c.points.size() / 2;
        const PointPrecision equal = Precision(std::vector<double>(n, c.sigma), std::vector<double>(n, c.sigma));
        const FitResult weighted = Fit(c.points, equal, c.shape, 0, Settings());
        const FitResult plain = Fit(c.points, c.shape, 0, Settings(FitMethod::Condition, c.sigma));
        ASSERT_EQ(weighted.Status(), FitStatus::Converged) << c.shape;
        ASSERT_EQ(plain.Status(), FitStatus::Converged) << c.shape;
        for (std::size_t j = 0; j < plain.Solution().size(); ++j) {
            EXPECT_LT(RelativeGap(weighted.Solution()[j], plain.Solution()[j]), 1e-12) << c.shape << " " << j;
            EXPECT_LT(RelativeGap(weighted.StdDevs()[j], plain.StdDevs()[j]), 1e-9) << c.shape << " " << j;
            EXPECT_LT(RelativeGap(weighted.StdDevsApriori()[j], plain.StdDevs()[j] / plain.StdDev() * c.sigma),
                      1e-9)
                << c.shape << " " << j;
        }
        EXPECT_LT(RelativeGap(weighted.StdDev() * c.sigma, plain.StdDev()), 1e-9) << c.shape;
    }
}

// --- a priori standard deviations of an exact fit -------------------------------------

// Points on the circle of centre (1, 2) and radius 5: no residuals, so the a
// posteriori standard deviations are 0, but the a priori ones are
// sqrt(diag (A^T P A)^-1), the design row A_i and weight P_i of each method
// written here at the true circle.
TEST(ConditionWeightsTest, ExactFitHasItsAprioriStdDevs)
{
    const std::vector<double> points = {6, 2, 1, 7, -4, 2, 1, -3, 4, 6};
    const PointPrecision s = Precision({.1, .2, .3, .05, .15}, {.3, .1, .05, .2, .1});
    const double xc = 1, yc = 2, r = 5;
    struct Row {
        double a[3];
        double p;
    };
    struct Case {
        FitMethod method;
        std::function<Row(std::size_t, double, double)> row;
    };
    const Case cases[] = {
        {FitMethod::Orthogonal,
         [&](std::size_t i, double x, double y) {
             const double nx = (x - xc) / r;
             const double ny = (y - yc) / r;
             return Row{{nx, ny, 1}, 1 / ConditionVariance(s, i, nx, ny)};
         }},
        {FitMethod::Condition,
         [&](std::size_t i, double x, double y) {
             const double dx = x - xc;
             const double dy = y - yc;
             return Row{{2 * dx, 2 * dy, 2 * r}, 1 / ConditionVariance(s, i, 2 * dx, 2 * dy)};
         }},
    };
    for (const Case& c : cases) {
        double n[3][3] = {};
        for (std::size_t i = 0; i < points.size() / 2; ++i) {
            const Row row = c.row(i, points[2 * i], points[2 * i + 1]);
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    n[j][k] += row.p * row.a[j] * row.a[k];
        }
        // The diagonal of the inverse: the cofactors over the determinant.
        const double det = n[0][0] * (n[1][1] * n[2][2] - n[1][2] * n[2][1]) -
                           n[0][1] * (n[1][0] * n[2][2] - n[1][2] * n[2][0]) +
                           n[0][2] * (n[1][0] * n[2][1] - n[1][1] * n[2][0]);
        const double q[3] = {(n[1][1] * n[2][2] - n[1][2] * n[2][1]) / det,
                             (n[0][0] * n[2][2] - n[0][2] * n[2][0]) / det,
                             (n[0][0] * n[1][1] - n[0][1] * n[1][0]) / det};
        const FitResult fit = Fit(points, s, Circle, 1, Settings(c.method));
        ASSERT_EQ(fit.Status(), FitStatus::Converged) << fit.Report();
        EXPECT_NEAR(fit.StdDev(), 0, 1e-6);
        ASSERT_EQ(fit.StdDevsApriori().size(), 3u);
        for (int j = 0; j < 3; ++j) {
            EXPECT_TRUE(std::isfinite(fit.StdDevsApriori()[j])) << j;
            EXPECT_LT(RelativeGap(fit.StdDevsApriori()[j], std::sqrt(q[j])), 1e-7) << int(c.method) << " " << j;
        }
    }
}

} // namespace
