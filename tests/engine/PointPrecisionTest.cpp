// The orthogonal method with a precision per point: the weighted fit of
// Gander, Golub and Strebel's circle against published-style reference
// values and against an independent minimisation of the squared Mahalanobis
// distances written here, equal precision against the plain orthogonal fit
// for every figure, and the precision that cannot be used.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Fit.h"
#include "engine/FitResult.h"
#include "engine/PointPrecision.h"

namespace {

// The coordinates alternate x, y, so point i is at 2 * i and 2 * i + 1 and these twelve numbers
// are six points. Each test takes its point count from size() / 2.
const std::vector<double> kCircle = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
// One standard deviation per point of kCircle, in the same order. The products sx * sy are 0.03,
// 0.03, 0.04, 0.04, 0.03, 0.03, and a covariance added to these points has to stay below them in
// magnitude.
const std::vector<double> kSx = {.1, .1, .2, .2, .3, .3};
const std::vector<double> kSy = {.3, .3, .2, .2, .1, .1};
// Their points and two more, for an ellipse.
const std::vector<double> kEllipse = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7, 6, 2, 8, 4};
// Seven points close to y = x, so the gradient and intercept search below can start at (1, 0).
const std::vector<double> kLine = {0, 0.1, 1, 0.9, 2, 2.3, 3, 2.8, 4, 4.2, 5, 4.9, 6, 6.3};

// The a priori sigma scales fits made without a precision. With a precision the points' own
// standard deviations take its place, which the equal precision test shows by passing 5 here and
// still expecting the figures of another sigma.
FitSettings Orthogonal(double sigma = 1)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = sigma;
    return settings;
}

// sxy holds covariances, not correlation coefficients, and left empty it means uncorrelated
// coordinates. The lengths are not compared here, and the refusal test relies on that to build
// sets that do not match their points.
PointPrecision Precision(std::vector<double> sx, std::vector<double> sy, std::vector<double> sxy = {})
{
    PointPrecision precision;
    precision.sx = std::move(sx);
    precision.sy = std::move(sy);
    precision.sxy = std::move(sxy);
    return precision;
}

// sxy stays empty, so each point's error ellipse is a circle of radius sigma and the Mahalanobis
// distance is the plain distance over sigma.
PointPrecision Equal(std::size_t n, double sigma)
{
    return Precision(std::vector<double>(n, sigma), std::vector<double>(n, sigma));
}

// --- the independent minimisation ------------------------------------------------------

// Point i's covariance matrix, from the given standard deviations.
struct Covariance {
    // Variances first, covariance last. CovarianceOf fills the struct by position, so reordering
    // the members would silently swap values.
    double xx, yy, xy;
};
Covariance CovarianceOf(const PointPrecision& s, std::size_t i)
{
    // Standard deviations are squared into variances, while sxy is already a covariance and is
    // taken as it is. sx and sy must hold an entry i, and so must sxy unless it is empty.
    return {s.sx[i] * s.sx[i], s.sy[i] * s.sy[i], s.sxy.empty() ? 0.0 : s.sxy[i]};
}

// The squared Mahalanobis distance of (x, y) from the point q with the
// covariance [[sxx, sxy], [sxy, syy]].
double Mahalanobis2(double dx, double dy, double sxx, double syy, double sxy)
{
    // The quadratic form with the inverse of the 2 x 2 covariance written out, which needs a
    // positive determinant. For sx = 0.1, sy = 0.3 and no covariance, det is 0.01 * 0.09 = 0.0009,
    // and an offset of 0.1 in x alone gives 0.09 * 0.01 / 0.0009 = 1, one standard deviation
    // squared.
    const double det = sxx * syy - sxy * sxy;
    return (syy * dx * dx - 2 * sxy * dx * dy + sxx * dy * dy) / det;
}

// The least squared Mahalanobis distance of a point from the curve
// `at(theta)`, theta in [0, 2 pi): a dense scan of the angle, then golden
// section in the bracket of the best sample.
double NearestOnCurve(const std::function<void(double, double&, double&)>& at, double x, double y, double sxx,
                      double syy, double sxy, int samples = 720)
{
    const auto f = [&](double theta) {
        double qx = 0;
        double qy = 0;
        at(theta, qx, qy);
        return Mahalanobis2(qx - x, qy - y, sxx, syy, sxy);
    };
    // The scan comes first because the distance to a closed curve can have several local minima,
    // and golden section alone could settle in the wrong one. With 720 samples the step is half a
    // degree.
    const double step = 2 * M_PI / samples;
    int best = 0;
    double bestValue = f(0);
    for (int k = 1; k < samples; ++k) {
        const double value = f(k * step);
        if (value < bestValue) {
            bestValue = value;
            best = k;
        }
    }
    // The neighbours of the best sample bracket the minimum. For best = 0 the lower end is
    // negative, which does no harm as the curves are periodic in theta.
    double lo = (best - 1) * step;
    double hi = (best + 1) * step;
    const double g = (std::sqrt(5.0) - 1) / 2;
    // Each round keeps about 0.618 of the bracket, so 70 rounds shrink it by a factor near 2e-15,
    // down to the rounding of theta. Both inner points are evaluated anew each round.
    for (int k = 0; k < 70; ++k) {
        const double a = hi - g * (hi - lo);
        const double b = lo + g * (hi - lo);
        // With one minimum in the bracket, a lower value at a puts it left of b, so the part
        // beyond b can go; otherwise the part before a goes.
        if (f(a) < f(b))
            hi = b;
        else
            lo = a;
    }
    return f((lo + hi) / 2);
}

// Omega of the circle x = (centre x, centre y, radius). Each point's foot is found by its own
// inner search, so the outer minimisation varies the circle's parameters alone. A negative radius
// describes the same circle, only half a turn on, and needs no guard.
double CircleOmega(const std::vector<double>& x, const PointPrecision& s, const std::vector<double>& points)
{
    double omega = 0;
    for (std::size_t i = 0; i < points.size() / 2; ++i) {
        const Covariance c = CovarianceOf(s, i);
        omega += NearestOnCurve(
            [&](double t, double& qx, double& qy) {
                qx = x[0] + x[2] * std::cos(t);
                qy = x[1] + x[2] * std::sin(t);
            },
            points[2 * i], points[2 * i + 1], c.xx, c.yy, c.xy);
    }
    return omega;
}

// Nelder and Mead's simplex, restarted about its best vertex until a
// restart no longer improves it.
std::vector<double> NelderMead(const std::function<double(const std::vector<double>&)>& f, std::vector<double> x,
                               double size, int restarts = 8)
{
    const std::size_t n = x.size();
    double previous = f(x);
    for (int restart = 0; restart < restarts; ++restart) {
        // Vertex 0 stays at x and vertex j + 1 is moved by size along axis j, so the simplex spans
        // all n directions. As x is itself a vertex and the best vertex is never given up for a
        // worse one, the result is never worse than the start.
        std::vector<std::vector<double>> simplex(n + 1, x);
        for (std::size_t j = 0; j < n; ++j)
            simplex[j + 1][j] += size;
        std::vector<double> values(n + 1);
        for (std::size_t j = 0; j <= n; ++j)
            values[j] = f(simplex[j]);
        for (int iteration = 0; iteration < 1500; ++iteration) {
            std::size_t best = 0;
            std::size_t worst = 0;
            for (std::size_t j = 1; j <= n; ++j) {
                if (values[j] < values[best])
                    best = j;
                if (values[j] > values[worst])
                    worst = j;
            }
            // The stop is relative to the best value. Where that value is 0, only a simplex of
            // equal values ends the loop before its 1500 rounds.
            if (values[worst] - values[best] <= 1e-14 * std::fabs(values[best]))
                break;
            // The second worst vertex decides whether a reflection is good enough: one that beat
            // only the worst would become the new worst at once. Starting from best keeps the
            // index valid when no other vertex is higher.
            std::size_t second = best;
            for (std::size_t j = 0; j <= n; ++j)
                if (j != worst && values[j] > values[second])
                    second = j;
            // The mean of the n vertices other than the worst, hence the division by n and not n +
            // 1.
            std::vector<double> centroid(n, 0);
            for (std::size_t j = 0; j <= n; ++j)
                if (j != worst)
                    for (std::size_t k = 0; k < n; ++k)
                        centroid[k] += simplex[j][k] / double(n);
            // Points on the line through the centroid and the worst vertex: t = 1 is the worst
            // vertex, 0 the centroid, -1 its mirror image, -2 twice as far out and 0.5 halfway
            // back in. It reads simplex[worst] when called, so the calls must come before that
            // vertex is replaced.
            const auto along = [&](double t) {
                std::vector<double> p(n);
                for (std::size_t k = 0; k < n; ++k)
                    p[k] = centroid[k] + t * (simplex[worst][k] - centroid[k]);
                return p;
            };
            const std::vector<double> reflected = along(-1);
            const double fr = f(reflected);
            if (fr < values[best]) {
                const std::vector<double> expanded = along(-2);
                const double fe = f(expanded);
                // The expansion may overshoot, so the lower of the two points is kept; the
                // reflected one already beats every vertex.
                simplex[worst] = fe < fr ? expanded : reflected;
                values[worst] = std::min(fe, fr);
            } else if (fr < values[second]) {
                simplex[worst] = reflected;
                values[worst] = fr;
            } else {
                // The contraction is always on the worst vertex's side of the centroid, and it is
                // accepted as soon as it improves on that vertex.
                const std::vector<double> contracted = along(0.5);
                const double fc = f(contracted);
                if (fc < values[worst]) {
                    simplex[worst] = contracted;
                    values[worst] = fc;
                } else {
                    // Nothing on the line helped, so every other vertex moves halfway to the best
                    // one. The best is skipped because it does not move and its stored value stays
                    // right.
                    for (std::size_t j = 0; j <= n; ++j) {
                        if (j == best)
                            continue;
                        for (std::size_t k = 0; k < n; ++k)
                            simplex[j][k] = simplex[best][k] + 0.5 * (simplex[j][k] - simplex[best][k]);
                        values[j] = f(simplex[j]);
                    }
                }
            }
        }
        // The best vertex is looked up again, since the last round may have replaced a vertex
        // after the search at its top.
        std::size_t best = 0;
        for (std::size_t j = 1; j <= n; ++j)
            if (values[j] < values[best])
                best = j;
        x = simplex[best];
        // Each restart spans a tenth of the one before, for example 0.5, 0.05, 0.005. A fresh
        // simplex frees a search whose old one had collapsed into fewer directions.
        size *= 0.1;
        // At least four rounds are made before a lack of progress can end the search, so a call
        // with restarts = 3 runs all three. The negated comparison also stops on a NaN value.
        if (!(values[best] < previous * (1 - 1e-13)) && restart > 2)
            break;
        previous = values[best];
    }
    return x;
}

double RelativeGap(double a, double b)
{
    // The gap is relative to b, so the reference value goes second. The floor avoids 0 / 0 when
    // both are zero.
    return std::fabs(a - b) / std::max(std::fabs(b), 1e-300);
}

// --- the reference circle ------------------------------------------------------------------

TEST(PointPrecisionTest, CircleOfUnequalPrecisionGivesTheReferenceValues)
{
    // Each tolerance below is half a unit of the reference value's last digit, so the fit must
    // round to the printed figures.
    const FitResult fit = Fit(kCircle, Precision(kSx, kSy), Circle, 1, Orthogonal());
    ASSERT_EQ(fit.Status(), FitStatus::Converged) << fit.Report();
    ASSERT_TRUE(fit.PrecisionMade());
    const std::vector<double>& x = fit.Solution();
    EXPECT_NEAR(x[0], 4.67034, 5e-6);
    EXPECT_NEAR(x[1], 2.30697, 5e-6);
    EXPECT_NEAR(x[2], 5.244496, 5e-7);
    EXPECT_NEAR(fit.WeightedSumOfSquares(), 25.1173, 5e-5);
    const double apriori[] = {0.1798, 0.6429, 0.5509};
    // These are the a priori values times s0 = sqrt(Omega / f) = sqrt(25.1173 / 3) = 2.8935, with
    // 6 - 3 = 3 degrees of freedom. For the second parameter that is 0.6429 * 2.8935 = 1.860.
    const double aposteriori[] = {0.5204, 1.8603, 1.5941};
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_NEAR(fit.StdDevsApriori()[j], apriori[j], 5e-5) << j;
        EXPECT_NEAR(fit.StdDevs()[j], aposteriori[j], 5e-5) << j;
    }
    // Absolute standard deviations: the global test is Omega itself.
    EXPECT_NEAR(fit.GlobalModelTest().statistic, fit.WeightedSumOfSquares(), 1e-9);
    EXPECT_EQ(fit.Settings().aprioriSigma, 1);
    EXPECT_NE(fit.Report().find("Orthogonal distances: precision per point"), std::string::npos);
    EXPECT_NE(fit.Report().find("scaled by the a posteriori variance"), std::string::npos);
}

// Omega and the centre against a brute-force minimisation of the squared
// Mahalanobis distances, uncorrelated and correlated.
TEST(PointPrecisionTest, CircleMinimisesTheSquaredMahalanobisDistances)
{
    // The covariances keep every matrix positive definite: the strongest correlation is the last
    // point's, 0.025 / (0.3 * 0.1) = 0.83.
    const std::vector<PointPrecision> cases = {
        Precision(kSx, kSy),
        Precision(kSx, kSy, {0.02, -0.02, 0.03, 0.0, -0.02, 0.025}),
    };
    for (const PointPrecision& precision : cases) {
        const FitResult fit = Fit(kCircle, precision, Circle, 0, Orthogonal());
        ASSERT_EQ(fit.Status(), FitStatus::Converged);
        const auto omega = [&](const std::vector<double>& x) { return CircleOmega(x, precision, kCircle); };
        // The start is a rounded guess and not the fit's solution, so the search reaches the
        // minimum independently of the code under test.
        const std::vector<double> best = NelderMead(omega, {4.7, 3.0, 4.7}, 0.5);
        // Omega is flat at its minimum, where an error in the parameters enters squared. It can
        // therefore be compared far more sharply than the parameters, which get 1e-5.
        EXPECT_LT(RelativeGap(fit.WeightedSumOfSquares(), omega(best)), 1e-7) << omega(best);
        EXPECT_NEAR(fit.Solution()[0], best[0], 1e-5);
        EXPECT_NEAR(fit.Solution()[1], best[1], 1e-5);
        EXPECT_NEAR(fit.Solution()[2], best[2], 1e-5);
        // The adjusted points lie on the circle, each its point's nearest
        // in that point's metric: their Mahalanobis distances add up to Omega.
        double sum = 0;
        // No search is involved here, as both sums come from the same fit, which allows the
        // tighter 1e-9.
        for (std::size_t i = 0; i < kCircle.size() / 2; ++i) {
            const Covariance c = CovarianceOf(precision, i);
            sum += Mahalanobis2(fit.Adjusted()[2 * i] - kCircle[2 * i], fit.Adjusted()[2 * i + 1] - kCircle[2 * i + 1],
                                c.xx, c.yy, c.xy);
        }
        EXPECT_LT(RelativeGap(sum, fit.WeightedSumOfSquares()), 1e-9);
    }
}

// The ellipse and the line against the same kind of minimisation.
TEST(PointPrecisionTest, EllipseAndLineMinimiseTheSquaredMahalanobisDistances)
{
    {
        const std::size_t n = kEllipse.size() / 2;
        const PointPrecision precision =
            Precision({.1, .1, .2, .2, .3, .3, .15, .25}, {.3, .3, .2, .2, .1, .1, .2, .15},
                      {0.01, -0.02, 0.0, 0.02, -0.01, 0.0, 0.01, 0.0});
        ASSERT_EQ(precision.sx.size(), n);
        const FitResult fit = Fit(kEllipse, precision, Ellipse, 3, Orthogonal());
        ASSERT_EQ(fit.Status(), FitStatus::Converged) << fit.Report();
        // The parameters are the centre, the two semi-axes and the angle in radians. The sine and
        // cosine of the angle are taken once, outside the loop over the points.
        const auto omega = [&](const std::vector<double>& x) {
            double sum = 0;
            const double c = std::cos(x[4]);
            const double s = std::sin(x[4]);
            for (std::size_t i = 0; i < n; ++i) {
                const Covariance cov = CovarianceOf(precision, i);
                sum += NearestOnCurve(
                    [&](double t, double& qx, double& qy) {
                        // The point is formed in the ellipse's own axes and then turned by the
                        // angle and shifted to the centre.
                        const double u = x[2] * std::cos(t);
                        const double w = x[3] * std::sin(t);
                        qx = x[0] + c * u - s * w;
                        qy = x[1] + s * u + c * w;
                    },
                    kEllipse[2 * i], kEllipse[2 * i + 1], cov.xx, cov.yy, cov.xy, 180);
            }
            return sum;
        };
        // This search starts from the fit's own solution, so it asks whether anything nearby is
        // lower. It cannot return a higher Omega than its start, which gives the one-sided check
        // below its force.
        const std::vector<double> best = NelderMead(omega, fit.Solution(), 0.05, 3);
        EXPECT_LT(RelativeGap(fit.WeightedSumOfSquares(), omega(best)), 1e-7) << omega(best);
        EXPECT_LE(fit.WeightedSumOfSquares(), omega(best) * (1 + 1e-9));
        EXPECT_NEAR(fit.Solution()[0], best[0], 1e-4);
        EXPECT_NEAR(fit.Solution()[1], best[1], 1e-4);
    }
    {
        // A line's Mahalanobis distance has a closed form: for the normal n,
        // (n . x - d)^2 / (n^T S n); gradient and intercept minimised here.
        const std::size_t n = kLine.size() / 2;
        const PointPrecision precision = Precision({.05, .1, .2, .1, .05, .3, .1}, {.2, .1, .05, .3, .1, .1, .2},
                                                   {0.005, 0, -0.005, 0.01, 0, 0, 0.01});
        const FitResult fit = Fit(kLine, precision, Line, 0, Orthogonal());
        ASSERT_EQ(fit.Status(), FitStatus::Converged);
        const auto omega = [&](const std::vector<double>& x) {
            // y = m x + c: the normal (m, -1), m x - y + c = 0.
            double sum = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const Covariance s = CovarianceOf(precision, i);
                // e is the misclosure in the line's equation, and the divisor is its variance
                // carried over from x and y, with m^2 sxx - 2 m sxy + syy for the normal (m, -1).
                // The minimum over the line is thus exact and needs no NearestOnCurve.
                const double e = x[0] * kLine[2 * i] - kLine[2 * i + 1] + x[1];
                sum += e * e / (x[0] * x[0] * s.xx - 2 * x[0] * s.xy + s.yy);
            }
            return sum;
        };
        const std::vector<double> best = NelderMead(omega, {1, 0}, 0.1);
        EXPECT_LT(RelativeGap(fit.WeightedSumOfSquares(), omega(best)), 1e-9);
        EXPECT_NEAR(fit.Solution()[0], best[0], 1e-7);
        EXPECT_NEAR(fit.Solution()[1], best[1], 1e-7);
    }
}

// --- equal precision ------------------------------------------------------------------

// Every point of the same sigma: the plain orthogonal fit with that sigma,
// to 1e-12, for every figure.
TEST(PointPrecisionTest, EqualPrecisionGivesThePlainOrthogonalFit)
{
    // points refers to the constants above and owns nothing. sigma is used twice, as the plain
    // fit's a priori sigma and as the standard deviation of every point in the weighted one.
    struct Case {
        const char* name;
        FitShape shape;
        const std::vector<double>* points;
        double sigma;
    };
    const Case cases[] = {
        {"line", Line, &kLine, 1},
        {"line, sigma 0.2", Line, &kLine, 0.2},
        {"circle", Circle, &kCircle, 1},
        {"circle, sigma 0.5", Circle, &kCircle, 0.5},
        {"ellipse", Ellipse, &kEllipse, 1},
        {"ellipse, sigma 3", Ellipse, &kEllipse, 3},
    };
    const auto close = [](const std::vector<double>& a, const std::vector<double>& b, const char* what,
                          const char* name) {
        // The assertion leaves only this lambda, so the other figures are still compared. It has
        // to come first, because the loop indexes b by the size of a.
        ASSERT_EQ(a.size(), b.size()) << name << " " << what;
        double scale = 0;
        for (double v : b)
            scale = std::max(scale, std::fabs(v));
        // An element near zero is measured against a thousandth of the largest instead of itself,
        // as its rounding error comes from the larger terms. With a largest value of 5, an element
        // of 0 may be off by 5e-15.
        for (std::size_t k = 0; k < a.size(); ++k)
            EXPECT_LE(std::fabs(a[k] - b[k]), 1e-12 * std::max(std::fabs(b[k]), 1e-3 * scale))
                << name << " " << what << " " << k << ": " << a[k] << " vs " << b[k];
    };
    for (const Case& c : cases) {
        const std::size_t n = c.points->size() / 2;
        const FitResult plain = Fit(*c.points, c.shape, 1, Orthogonal(c.sigma));
        // The 5 differs from every sigma in the table, so a weighted fit that let the a priori
        // sigma in would miss the plain figures.
        const FitResult weighted = Fit(*c.points, Equal(n, c.sigma), c.shape, 1, Orthogonal(5));
        ASSERT_EQ(plain.Status(), FitStatus::Converged) << c.name;
        ASSERT_EQ(weighted.Status(), FitStatus::Converged) << c.name;
        close(weighted.Solution(), plain.Solution(), "solution", c.name);
        close(weighted.StdDevs(), plain.StdDevs(), "std devs", c.name);
        close(weighted.Correlations(), plain.Correlations(), "correlations", c.name);
        close(weighted.Residuals(), plain.Residuals(), "residuals", c.name);
        close(weighted.Adjusted(), plain.Adjusted(), "adjusted", c.name);
        close(weighted.Redundancy(), plain.Redundancy(), "redundancy", c.name);
        close(weighted.StandardizedResiduals(), plain.StandardizedResiduals(), "standardized", c.name);
        EXPECT_LE(RelativeGap(weighted.GlobalModelTest().statistic, plain.GlobalModelTest().statistic), 1e-12)
            << c.name;
        // The weighted Omega is the sum of v^2 / sigma^2 and the plain variance times its degrees
        // of freedom is the sum of v^2. At sigma = 0.5 Omega is four times that sum, and the
        // factor 0.25 brings it back.
        EXPECT_LE(RelativeGap(weighted.WeightedSumOfSquares() * c.sigma * c.sigma,
                              plain.Variance() * plain.DegreesOfFreedom()),
                  1e-12)
            << c.name;
        // A priori: sigma sqrt(Q) of the plain fit, that is its std devs
        // over its s0, times sigma.
        for (std::size_t j = 0; j < plain.StdDevs().size(); ++j)
            EXPECT_LE(RelativeGap(weighted.StdDevsApriori()[j], plain.StdDevs()[j] / plain.StdDev() * c.sigma), 1e-11)
                << c.name << " " << j;
    }
}

// Without a precision the overload is the plain fit, report and all.
TEST(PointPrecisionTest, NoPrecisionIsThePlainFit)
{
    const FitResult plain = Fit(kCircle, Circle, 1, Orthogonal(0.5));
    // A precision counts as absent when all its vectors are empty. One with sx filled and sy empty
    // is refused instead, as the last test checks.
    const FitResult none = Fit(kCircle, PointPrecision(), Circle, 1, Orthogonal(0.5));
    EXPECT_EQ(none.Report(), plain.Report());
    EXPECT_FALSE(none.PrecisionMade());
    EXPECT_EQ(none.Settings().aprioriSigma, 0.5);
}

// A held radius keeps the weights; its test of a design value fits the
// held circle weighted too, so that holding the free solution costs nothing.
TEST(PointPrecisionTest, HeldAndTestedValuesAreWeighted)
{
    const PointPrecision precision = Precision(kSx, kSy);
    const FitResult free = Fit(kCircle, precision, Circle, 0, Orthogonal());
    ASSERT_TRUE(free.Solved());
    FitSettings held = Orthogonal();
    // Index 2 is the radius, in the order of Solution(). The value 5 is away from the free radius
    // of about 5.244, so holding it must raise Omega.
    held.designValues[Circle].held[2] = 5;
    const FitResult heldFit = Fit(kCircle, precision, Circle, 0, held);
    ASSERT_TRUE(heldFit.Solved());
    EXPECT_EQ(heldFit.Solution()[2], 5);
    EXPECT_GT(heldFit.WeightedSumOfSquares(), free.WeightedSumOfSquares());
    // Only the centre is searched; the held radius is put in as the constant 5, and the start has
    // two values to match.
    const auto omega = [&](const std::vector<double>& x) { return CircleOmega({x[0], x[1], 5}, precision, kCircle); };
    const std::vector<double> best = NelderMead(omega, {4.7, 2.5}, 0.3);
    EXPECT_LT(RelativeGap(heldFit.WeightedSumOfSquares(), omega(best)), 1e-7);

    FitSettings tested = Orthogonal();
    // Testing the free radius itself makes the restricted fit equal to the free one, so the gain
    // in Omega and with it F is 0 up to rounding.
    tested.designValues[Circle].tested[2] = free.Solution()[2];
    const FitResult test = Fit(kCircle, precision, Circle, 0, tested);
    ASSERT_EQ(test.DesignTests().size(), 1u);
    EXPECT_NEAR(test.DesignTests()[0].f, 0, 1e-6);
    tested.designValues[Circle].tested[2] = 5;
    const FitResult test5 = Fit(kCircle, precision, Circle, 0, tested);
    ASSERT_EQ(test5.DesignTests().size(), 1u);
    const double f = double(free.DegreesOfFreedom());
    // F is the rise in Omega from one restriction over the free fit's variance factor Omega / f,
    // here about 25.1173 / 3 = 8.372. The held fit above supplies the restricted Omega, which ties
    // the design test to the same weighted adjustment.
    EXPECT_NEAR(test5.DesignTests()[0].f,
                (heldFit.WeightedSumOfSquares() - free.WeightedSumOfSquares()) / (free.WeightedSumOfSquares() / f),
                1e-6);
}

// --- precision that cannot be used -------------------------------------------------

TEST(PointPrecisionTest, UnusablePrecisionIsRefusedWithItsReason)
{
    // The method is left at its default, and the case's name gives that as the condition method.
    // The reason expected in the message is still the robust estimation.
    FitSettings conditionRobust;
    conditionRobust.robust = RobustMethod::Msac;
    FitSettings robust = Orthogonal();
    robust.robust = RobustMethod::Msac;
    const std::vector<double> six(6, 0.1);
    // 0.5 and 0.25 are exact in binary, so the covariance 0.25 makes the determinant exactly 0.
    // With 0.1 rounding could leave it slightly to either side.
    const std::vector<double> halves(6, 0.5);
    struct Case {
        const char* name;
        PointPrecision precision;
        FitSettings settings;
        const char* reason;
    };
    // Each reason is a part of the message, with points counted from 1: the zero at index 2 must
    // be reported as point 3. In the case beyond -1, the covariance -0.02 against 0.1 * 0.1 would
    // be a correlation of -2.
    const Case cases[] = {
        {"too few", Precision({.1, .1}, {.1, .1}), Orthogonal(), "every point"},
        {"sy missing", Precision(six, {}), Orthogonal(), "every point"},
        {"sxy short", Precision(six, six, {0, 0}), Orthogonal(), "every point"},
        {"zero", Precision({.1, .1, 0, .1, .1, .1}, six), Orthogonal(), "point 3"},
        {"negative", Precision(six, {.1, .1, .1, .1, -.1, .1}), Orthogonal(), "point 5"},
        {"not a number", Precision(six, {.1, NAN, .1, .1, .1, .1}), Orthogonal(), "point 2"},
        {"infinite", Precision({INFINITY, .1, .1, .1, .1, .1}, six), Orthogonal(), "point 1"},
        {"correlation 1", Precision(halves, halves, {0, 0, 0, 0.25, 0, 0}), Orthogonal(), "point 4"},
        {"correlation beyond -1", Precision(six, six, {0, 0, 0, 0, 0, -0.02}), Orthogonal(), "point 6"},
        {"condition method, robust", Precision(six, six), conditionRobust, "robust"},
        {"robust", Precision(six, six), robust, "robust"},
    };
    for (const Case& c : cases) {
        const FitResult fit = Fit(kCircle, c.precision, Circle, 1, c.settings);
        EXPECT_EQ(fit.Status(), FitStatus::Rejected) << c.name;
        // rfind with position 0 can only match at the start, so this checks the prefix, and the
        // next line looks for the reason anywhere in the message.
        EXPECT_EQ(fit.Message().rfind("No solution. ", 0), 0u) << c.name;
        EXPECT_NE(fit.Message().find(c.reason), std::string::npos) << c.name << ": " << fit.Message();
    }
}

} // namespace
