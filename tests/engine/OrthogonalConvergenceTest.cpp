// Random arcs of circles and ellipses against references of the test's own:
// the orthogonal circle and ellipse converge to the best figure wherever it
// is bounded, and say Unbounded where it is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "tests/engine/ReportTestSupport.h"

namespace {

FitOptions Orthogonal()
{
    FitOptions options;
    options.method = FitMethod::Orthogonal;
    return options;
}

double Omega(const FitRun& run)
{
    return run.result.variance * run.result.degreesOfFreedom;
}

// Solves the dense system m x = r (n x n, row-major) by Gaussian elimination
// with partial pivoting; false when it is singular.
bool SolveDense(std::vector<double> m, std::vector<double>& r, std::size_t n)
{
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t i = c + 1; i < n; ++i)
            if (std::fabs(m[i * n + c]) > std::fabs(m[p * n + c]))
                p = i;
        if (!(std::fabs(m[p * n + c]) > 0))
            return false;
        for (std::size_t k = 0; k < n; ++k)
            std::swap(m[c * n + k], m[p * n + k]);
        std::swap(r[c], r[p]);
        for (std::size_t i = c + 1; i < n; ++i) {
            const double f = m[i * n + c] / m[c * n + c];
            for (std::size_t k = c; k < n; ++k)
                m[i * n + k] -= f * m[c * n + k];
            r[i] -= f * r[c];
        }
    }
    for (std::size_t c = n; c-- > 0;) {
        for (std::size_t k = c + 1; k < n; ++k)
            r[c] -= m[c * n + k] * r[k];
        r[c] /= m[c * n + c];
    }
    return true;
}

// A plain Levenberg-Marquardt on residuals(z) with a forward-difference-free
// analytic Jacobian supplied by the caller; returns the sum of squares.
template <class Residuals>
double Marquardt(std::vector<double>& z, std::size_t rows, Residuals residuals)
{
    const std::size_t u = z.size();
    std::vector<double> e(rows), j(rows * u);
    residuals(z, e, j);
    double sum = 0;
    for (double v : e)
        sum += v * v;
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 500 && lambda < 1e20; ++iteration) {
        std::vector<double> n(u * u, 0.0), g(u, 0.0);
        for (std::size_t i = 0; i < rows; ++i)
            for (std::size_t a = 0; a < u; ++a) {
                g[a] -= j[i * u + a] * e[i];
                for (std::size_t b = 0; b < u; ++b)
                    n[a * u + b] += j[i * u + a] * j[i * u + b];
            }
        for (std::size_t a = 0; a < u; ++a)
            n[a * u + a] *= 1 + lambda;
        std::vector<double> step = g;
        std::vector<double> trial = z;
        if (SolveDense(n, step, u))
            for (std::size_t a = 0; a < u; ++a)
                trial[a] += step[a];
        std::vector<double> te(rows), tj(rows * u);
        residuals(trial, te, tj);
        double tsum = 0;
        for (double v : te)
            tsum += v * v;
        if (tsum < sum) {
            const bool small = sum - tsum < 1e-15 * sum;
            z = trial, e = te, j = tj, sum = tsum;
            lambda = std::max(lambda / 10, 1e-15);
            if (small)
                break;
        } else {
            lambda *= 10;
        }
    }
    return sum;
}

// The best circle with its radius eliminated: the residuals d_i - mean(d)
// of the centre alone, from a grid of starting centres about the points.
double ReferenceCircle(const std::vector<double>& p, double& radius)
{
    const std::size_t n = p.size() / 2;
    double gx = 0, gy = 0;
    for (std::size_t i = 0; i < n; ++i)
        gx += p[2 * i] / double(n), gy += p[2 * i + 1] / double(n);
    double spread = 0;
    for (std::size_t i = 0; i < n; ++i)
        spread = std::max(spread, std::hypot(p[2 * i] - gx, p[2 * i + 1] - gy));
    const auto residuals = [&](const std::vector<double>& z, std::vector<double>& e, std::vector<double>& j) {
        double mean = 0, mx = 0, my = 0;
        std::vector<double> d(n), ux(n), uy(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = p[2 * i] - gx - z[0], dy = p[2 * i + 1] - gy - z[1];
            d[i] = std::hypot(dx, dy);
            ux[i] = dx / d[i], uy[i] = dy / d[i];
            mean += d[i] / double(n), mx += ux[i] / double(n), my += uy[i] / double(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            e[i] = d[i] - mean;
            j[2 * i] = -(ux[i] - mx);
            j[2 * i + 1] = -(uy[i] - my);
        }
    };
    double best = std::numeric_limits<double>::infinity();
    for (double r : {0.0, 0.7, 1.5, 4.0})
        for (int k = 0; k < (r == 0 ? 1 : 12); ++k) {
            std::vector<double> z = {r * spread * std::cos(k * 0.5236), r * spread * std::sin(k * 0.5236)};
            const double sum = Marquardt(z, n, residuals);
            // A centre run far away stands for the straight line, where
            // the distances lose their digits.
            if (std::hypot(z[0], z[1]) > 1e4 * spread)
                continue;
            if (sum < best) {
                best = sum;
                radius = 0;
                for (std::size_t i = 0; i < n; ++i)
                    radius += std::hypot(p[2 * i] - gx - z[0], p[2 * i + 1] - gy - z[1]) / double(n);
            }
        }
    return best;
}

// The best ellipse in its parametric form: the figure and every point's
// angle are the unknowns, so no foot-point routine is shared with the
// engine; started from the true figure and two variations of it.
double ReferenceEllipse(const std::vector<double>& p, const double* truth)
{
    const std::size_t n = p.size() / 2;
    const auto residuals = [&](const std::vector<double>& z, std::vector<double>& e, std::vector<double>& j) {
        const std::size_t u = n + 5;
        std::fill(j.begin(), j.end(), 0.0);
        const double c = std::cos(z[4]), s = std::sin(z[4]);
        for (std::size_t i = 0; i < n; ++i) {
            const double cp = std::cos(z[5 + i]), sp = std::sin(z[5 + i]);
            const double a = z[2] * cp, b = z[3] * sp;
            e[2 * i] = z[0] + a * c - b * s - p[2 * i];
            e[2 * i + 1] = z[1] + a * s + b * c - p[2 * i + 1];
            double* jx = &j[2 * i * u];
            double* jy = &j[(2 * i + 1) * u];
            jx[0] = 1, jy[1] = 1;
            jx[2] = cp * c, jy[2] = cp * s;
            jx[3] = -sp * s, jy[3] = sp * c;
            jx[4] = -a * s - b * c, jy[4] = a * c - b * s;
            jx[5 + i] = -z[2] * sp * c - z[3] * cp * s;
            jy[5 + i] = -z[2] * sp * s + z[3] * cp * c;
        }
    };
    double best = std::numeric_limits<double>::infinity();
    for (double f : {1.0, 0.8, 1.25}) {
        std::vector<double> z = {truth[0], truth[1], truth[2] * f, truth[3] * f, truth[4]};
        const double c = std::cos(truth[4]), s = std::sin(truth[4]);
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = p[2 * i] - truth[0], dy = p[2 * i + 1] - truth[1];
            z.push_back(std::atan2((-dx * s + dy * c) / z[3], (dx * c + dy * s) / z[2]));
        }
        best = std::min(best, Marquardt(z, 2 * n, residuals));
    }
    return best;
}

// The best parabola, the limit of ellipses that grow without bound, in the
// same parametric form: vertex, rotation, curvature and every point's
// abscissa, started from polynomial fits in six directions.
double ReferenceParabola(const std::vector<double>& p)
{
    const std::size_t n = p.size() / 2;
    double gx = 0, gy = 0;
    for (std::size_t i = 0; i < n; ++i)
        gx += p[2 * i] / double(n), gy += p[2 * i + 1] / double(n);
    const auto residuals = [&](const std::vector<double>& z, std::vector<double>& e, std::vector<double>& j) {
        const std::size_t u = n + 4;
        std::fill(j.begin(), j.end(), 0.0);
        const double c = std::cos(z[2]), s = std::sin(z[2]);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = z[4 + i], w = z[3] * t * t;
            e[2 * i] = z[0] + t * c - w * s - (p[2 * i] - gx);
            e[2 * i + 1] = z[1] + t * s + w * c - (p[2 * i + 1] - gy);
            double* jx = &j[2 * i * u];
            double* jy = &j[(2 * i + 1) * u];
            jx[0] = 1, jy[1] = 1;
            jx[2] = -t * s - w * c, jy[2] = t * c - w * s;
            jx[3] = -t * t * s, jy[3] = t * t * c;
            jx[4 + i] = c - 2 * z[3] * t * s;
            jy[4 + i] = s + 2 * z[3] * t * c;
        }
    };
    double best = std::numeric_limits<double>::infinity();
    for (int r = 0; r < 6; ++r) {
        const double angle = r * M_PI / 6, c = std::cos(angle), s = std::sin(angle);
        std::vector<double> m(9, 0.0), rhs(3, 0.0), us(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = p[2 * i] - gx, dy = p[2 * i + 1] - gy;
            const double u = dx * c + dy * s, w = -dx * s + dy * c;
            const double row[3] = {u * u, u, 1};
            us[i] = u;
            for (int a = 0; a < 3; ++a) {
                rhs[a] += row[a] * w;
                for (int b = 0; b < 3; ++b)
                    m[a * 3 + b] += row[a] * row[b];
            }
        }
        if (!SolveDense(m, rhs, 3))
            continue;
        const double k = std::fabs(rhs[0]) > 1e-12 ? rhs[0] : 1e-12;
        const double u0 = -rhs[1] / (2 * k), w0 = rhs[2] - rhs[1] * rhs[1] / (4 * k);
        std::vector<double> z = {u0 * c - w0 * s, u0 * s + w0 * c, angle, k};
        for (std::size_t i = 0; i < n; ++i)
            z.push_back(us[i] - u0);
        best = std::min(best, Marquardt(z, 2 * n, residuals));
    }
    return best;
}

// The sum of squared distances from the best straight line, the limit of
// circles that grow without bound: the smaller eigenvalue of the scatter.
double LineOmega(const std::vector<double>& p)
{
    const std::size_t n = p.size() / 2;
    double gx = 0, gy = 0;
    for (std::size_t i = 0; i < n; ++i)
        gx += p[2 * i] / double(n), gy += p[2 * i + 1] / double(n);
    double xx = 0, yy = 0, xy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = p[2 * i] - gx, dy = p[2 * i + 1] - gy;
        xx += dx * dx, yy += dy * dy, xy += dx * dy;
    }
    return 0.5 * (xx + yy - std::hypot(xx - yy, 2 * xy));
}

// The limit of ellipses whose one semi-axis grows without bound while the
// other stays: two parallel lines. For one direction of the lines it is the
// best split of the points' offsets into two groups (each line at its
// group's mean), searched over every split of the sorted offsets; the
// direction by a fine search and a refinement.
double ReferenceParallelLines(const std::vector<double>& p)
{
    const std::size_t n = p.size() / 2;
    const auto at = [&](double angle) {
        std::vector<double> w(n);
        for (std::size_t i = 0; i < n; ++i)
            w[i] = -p[2 * i] * std::sin(angle) + p[2 * i + 1] * std::cos(angle);
        std::sort(w.begin(), w.end());
        const double w0 = w[0];
        for (double& v : w)
            v -= w0;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t split = 1; split <= n; ++split) {
            double sum = 0;
            for (const auto& range : {std::make_pair(std::size_t(0), split), std::make_pair(split, n)}) {
                if (range.first == range.second)
                    continue;
                double mean = 0;
                for (std::size_t i = range.first; i < range.second; ++i)
                    mean += w[i] / double(range.second - range.first);
                for (std::size_t i = range.first; i < range.second; ++i)
                    sum += (w[i] - mean) * (w[i] - mean);
            }
            best = std::min(best, sum);
        }
        return best;
    };
    double best = std::numeric_limits<double>::infinity();
    double bestAngle = 0;
    const int steps = 1440;
    for (int k = 0; k < steps; ++k) {
        const double value = at(k * M_PI / steps);
        if (value < best)
            best = value, bestAngle = k * M_PI / steps;
    }
    for (double h = M_PI / steps; h > 1e-13; h /= 2)
        for (const double angle : {bestAngle - h, bestAngle + h}) {
            const double value = at(angle);
            if (value < best)
                best = value, bestAngle = angle;
        }
    return best;
}

struct Arc {
    std::vector<double> points;
    double truth[5];
};

Arc MakeArc(std::mt19937_64& rng, bool ellipse)
{
    std::uniform_real_distribution<double> unit(0, 1);
    Arc arc;
    const int n = 8 + int(unit(rng) * 33);
    const double span = (20 + 340 * unit(rng)) * M_PI / 180;
    const double start = 2 * M_PI * unit(rng);
    const double size = std::pow(10, -1 + 4 * unit(rng));
    const double noise = size * std::pow(10, -4 + 2.7 * unit(rng));
    const double ratio = ellipse ? 0.2 + 0.6 * unit(rng) : 1;
    const double t = ellipse ? M_PI * unit(rng) : 0;
    const double cx = -1000 + 2000 * unit(rng), cy = -1000 + 2000 * unit(rng);
    std::normal_distribution<double> gauss(0, noise);
    for (int i = 0; i < n; ++i) {
        const double phi = start + span * i / (n - 1);
        const double u = size * std::cos(phi), w = size * ratio * std::sin(phi);
        arc.points.push_back(cx + u * std::cos(t) - w * std::sin(t) + gauss(rng));
        arc.points.push_back(cy + u * std::sin(t) + w * std::cos(t) + gauss(rng));
    }
    const double truth[5] = {cx, cy, size, size * ratio, t};
    std::copy(truth, truth + 5, arc.truth);
    return arc;
}

} // namespace

TEST(OrthogonalConvergence, RandomArcsReachTheBestFigure)
{
    // Random arcs (spans from 20 degrees, 8 to 40 points, noise up to 5e-2
    // of the size, centres in +-1000). Where the best figure is bounded
    // (below the sum of the straight line, or of the parabola and of two
    // parallel lines, which the figure approaches as it grows) each converges, to no sum of squared
    // distances above the reference's; where it is not, each says
    // Unbounded.
    std::mt19937_64 rng(20261221);
    for (const bool ellipse : {false, true}) {
        int missed = 0;
        int worse = 0;
        int unbounded = 0;
        const int count = 100;
        for (int k = 0; k < count; ++k) {
            const Arc arc = MakeArc(rng, ellipse);
            const FitRun run = RunFit(ellipse ? Ellipse : Circle, arc.points, -1, Orthogonal());
            double radius = 0;
            double reference =
                ellipse ? ReferenceEllipse(arc.points, arc.truth) : ReferenceCircle(arc.points, radius);
            // A converged ellipse below the reference's minimum is a minimum
            // the reference's starts missed: its own iteration from there
            // says what the sum is.
            if (ellipse && run.solved && Omega(run) < reference)
                reference = std::min(reference, ReferenceEllipse(arc.points, run.result.solution));
            const double limit = ellipse
                                     ? std::min(ReferenceParabola(arc.points), ReferenceParallelLines(arc.points))
                                     : LineOmega(arc.points);
            const bool bounded = reference < limit * (1 - 1e-6);
            const std::string name = (ellipse ? "ellipse " : "circle ") + std::to_string(k);
            if (!bounded) {
                ++unbounded;
                if (run.result.status != FitStatus::Unbounded) {
                    ++missed;
                    std::printf("%s: unbounded, but %s\n", name.c_str(), FitStatusKey(run.result.status));
                }
                continue;
            }
            if (!run.solved) {
                ++missed;
                std::printf("%s: %s\n", name.c_str(), run.result.message.c_str());
                continue;
            }
            if (Omega(run) > reference * (1 + 1e-8)) {
                ++worse;
                ADD_FAILURE() << name << ": " << Omega(run) << " above " << reference;
            }
        }
        // Three of these ellipses grow along a curved valley towards an
        // unbounded band for more than 200 iterations before they are
        // large enough to say so: damped steps shorten there but do not
        // bend with the valley.
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(worse, 0);
        std::printf("%s: %d arcs, %d unbounded\n", ellipse ? "ellipse" : "circle", count, unbounded);
    }
}

TEST(OrthogonalConvergence, FiguresThatGrowWithoutBoundSaySo)
{
    // Points on a line bent into an S, for the circle, and on a parabola,
    // for the ellipse: the best figure is the limit, and the status says
    // which one to fit instead.
    std::vector<double> parabola, bent;
    for (int i = 0; i < 30; ++i) {
        const double x = i - 14.5;
        // A line bent into an S: no circle fits it better than the line.
        bent.push_back(100 + i);
        bent.push_back(-50 + 0.3 * i + 0.02 * std::pow(x / 14.5, 3));
        parabola.push_back(x);
        parabola.push_back(0.05 * x * x);
    }
    struct Case {
        FitShape shape;
        const std::vector<double>* points;
        const char* line;
    };
    double radius = 0;
    EXPECT_GE(ReferenceCircle(bent, radius), LineOmega(bent) * (1 - 1e-9));
    for (const Case& c :
         {Case{Circle, &bent,
               "No solution. The points lie nearly on a straight line: the best circle grows without bound; fit a "
               "line."},
          Case{Ellipse, &parabola,
               "No solution. The points lie nearly on a parabola: the best ellipse grows without bound; fit a circle "
               "or a line."}}) {
        const FitRun run = RunFit(c.shape, *c.points, 1, Orthogonal());
        EXPECT_FALSE(run.solved);
        EXPECT_EQ(run.result.status, FitStatus::Unbounded);
        EXPECT_EQ(run.result.message, c.line);
        EXPECT_STREQ(FitStatusKey(run.result.status), "unbounded");
    }
}

TEST(OrthogonalConvergence, AnEllipseThatIsACircleHasNoRotation)
{
    // Six to forty points of an exact circle: the
    // ellipse converges to a = b with its rotation held at 0 and no
    // standard deviation for it.
    for (const double noise : {0.0}) {
        for (const int n : {6, 7, 12, 40}) {
            if (noise > 0 && n < 12)
                continue;  // with one or two degrees of freedom the rotation may well be determined
            SCOPED_TRACE(std::to_string(n) + " points, noise " + std::to_string(noise));
            std::mt19937_64 rng{std::uint64_t(n)};
            std::normal_distribution<double> gauss(0, 1);
            std::vector<double> points;
            for (int i = 0; i < n; ++i) {
                const double phi = 2 * M_PI * (i + 0.3 * (i % 2)) / n;
                points.push_back(412.5 + 7 * std::cos(phi) + noise * gauss(rng));
                points.push_back(-31 + 7 * std::sin(phi) + noise * gauss(rng));
            }
            const FitRun run = RunFit(Ellipse, points, 1, Orthogonal());
            ASSERT_TRUE(run.solved) << run.lines.back();
            EXPECT_EQ(run.Unknown(2), run.Unknown(3));
            EXPECT_EQ(run.Unknown(4), 0);
            EXPECT_TRUE(std::isnan(run.result.stdDevs[4]));
            EXPECT_TRUE(std::isfinite(run.result.stdDevs[2]));
            ASSERT_EQ(run.result.warnings.size(), 1u);
            EXPECT_EQ(run.result.warnings[0].first, "rotation_undefined");
            EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), run.result.warnings[0].second), run.lines.end());
            // The circle's own fit, independently: the same radius.
            double radius = 0;
            ReferenceCircle(points, radius);
            EXPECT_NEAR(run.Unknown(2), radius, 1e-9 * radius + 1e-12);
        }
    }
}
