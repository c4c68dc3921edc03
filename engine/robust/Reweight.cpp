/*
 * Refines a figure by iteratively reweighted least squares. Reweight turns each point's distance
 * from the current figure into a weight through RobustWeight, then has WeightedFigureFit refit
 * with those weights, until the weights stop changing. A line is solved in closed form; a circle
 * or an ellipse is improved step by step, Sums forming the equations and Solve the step.
 * `unknowns` is both start and result, so it must hold a figure before Reweight is called;
 * DirectStart can provide one from the points alone.
 */
#include "engine/robust/Reweight.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/models/OrthogonalGeometry.h"
#include "engine/robust/MinimalFits.h"

namespace {

constexpr int kMaxIterations = 60;

std::size_t UnknownCount(FitShape shape)
{
    return shape == Line ? 2 : shape == Circle ? 3 : 5;
}

// Solves the u x u system n x = b (row by row) by elimination with partial
// pivoting; false when it is singular.
bool Solve(std::size_t u, double n[25], double b[5], double x[5])
{
    for (std::size_t k = 0; k < u; ++k) {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < u; ++i)
            if (std::fabs(n[i * u + k]) > std::fabs(n[pivot * u + k]))
                pivot = i;
        // Written as a negated comparison so that a NaN pivot counts as singular too.
        if (!(std::fabs(n[pivot * u + k]) > 0))
            return false;
        if (pivot != k) {
            for (std::size_t j = 0; j < u; ++j)
                std::swap(n[k * u + j], n[pivot * u + j]);
            std::swap(b[k], b[pivot]);
        }
        for (std::size_t i = k + 1; i < u; ++i) {
            const double f = n[i * u + k] / n[k * u + k];
            for (std::size_t j = k; j < u; ++j)
                n[i * u + j] -= f * n[k * u + j];
            b[i] -= f * b[k];
        }
    }
    // The test comes before the decrement, so the unsigned k runs u - 1 ... 0 without wrapping
    // below zero.
    for (std::size_t k = u; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < u; ++j)
            s -= n[k * u + j] * x[j];
        x[k] = s / n[k * u + k];
    }
    for (std::size_t k = 0; k < u; ++k)
        if (!std::isfinite(x[k]))
            return false;
    return true;
}

bool WeightedLine(const double* p, std::size_t count, const std::vector<double>& w, double* unknowns)
{
    // The weighted total-least-squares line: through the weighted centroid
    // (summed about the first point), along the direction of largest spread.
    double sw = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sw += w[i];
        sx += w[i] * (p[2 * i] - p[0]);
        sy += w[i] * (p[2 * i + 1] - p[1]);
    }
    if (!(sw > 0))
        return false;
    const double mx = sx / sw, my = sy / sw;
    double xx = 0, yy = 0, xy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = p[2 * i] - p[0] - mx, dy = p[2 * i + 1] - p[1] - my;
        xx += w[i] * dx * dx;
        yy += w[i] * dy * dy;
        xy += w[i] * dx * dy;
    }
    // The angle of the principal axis. Points along y = x have xx = yy = xy, so atan2 gives 90
    // degrees, t is 45 and the slope 1.
    const double t = 0.5 * std::atan2(2 * xy, xx - yy);
    const double m = std::tan(t);
    // The tangent of a rounded right angle is huge but finite, so a vertical line has to be caught
    // by its cosine.
    if (!std::isfinite(m) || std::fabs(std::cos(t)) < 1e-12)
        return false;
    unknowns[0] = m;
    unknowns[1] = (p[1] + my) - m * (p[0] + mx);
    return true;
}

// The weighted sum of squared distances and, when `n` is given, the normal
// equations of the Gauss-Newton step.
double Sums(FitShape shape, const double* p, std::size_t count, const std::vector<double>& w, const double* u,
            double* n, double* g)
{
    const std::size_t k = UnknownCount(shape);
    if (n != nullptr)
        std::fill(n, n + k * k, 0.0), std::fill(g, g + k, 0.0);
    const double s = std::sin(u[shape == Ellipse ? 4 : 0]), c = std::cos(u[shape == Ellipse ? 4 : 0]);
    double sum = 0;
    DistanceRow row;
    for (std::size_t i = 0; i < count; ++i) {
        // More than a saving: a point at no finite distance has weight 0, and 0 times infinity
        // would turn the sum into NaN.
        if (w[i] == 0)
            continue;
        if (shape == Circle)
            CircleDistance(u, p[2 * i], p[2 * i + 1], row);
        else
            EllipseDistance(u, s, c, p[2 * i], p[2 * i + 1], row);
        sum += w[i] * row.distance * row.distance;
        if (n == nullptr)
            continue;
        for (std::size_t a = 0; a < k; ++a) {
            // The right side carries the minus sign, so the solved step is added to the unknowns.
            g[a] -= w[i] * row.derivatives[a] * row.distance;
            for (std::size_t b = 0; b < k; ++b)
                n[a * k + b] += w[i] * row.derivatives[a] * row.derivatives[b];
        }
    }
    return sum;
}

} // namespace

// A line ignores the incoming `unknowns`; the other figures start from them. When the result is
// false they are left as they came.
bool WeightedFigureFit(FitShape shape, const double* points, std::size_t count, const std::vector<double>& weights,
                       double* unknowns)
{
    if (shape == Line)
        return WeightedLine(points, count, weights, unknowns);
    const std::size_t k = UnknownCount(shape);
    double u[5];
    std::copy(unknowns, unknowns + 5, u);
    double lambda = 0;
    double cost = Sums(shape, points, count, weights, u, nullptr, nullptr);
    if (!std::isfinite(cost))
        return false;
    // Levenberg-Marquardt with Marquardt's scaling: the Gauss-Newton step
    // first, damping only after a step that raised the sum.
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        double n[25], g[5], step[5], trial[5];
        // Formed once for each accepted figure or round of attempts; the attempts below change
        // only the damping.
        Sums(shape, points, count, weights, u, n, g);
        bool settled = false;
        for (int attempt = 0; attempt < 12; ++attempt) {
            double damped[25], rhs[5];
            // Solve overwrites its matrix and right side, and a refused step needs the undamped
            // ones again.
            std::copy(n, n + k * k, damped);
            std::copy(g, g + k, rhs);
            // Scaling the diagonal instead of adding a constant keeps the damping independent of
            // the unknowns' units: lambda 0.001 makes 200 into 200.2.
            for (std::size_t a = 0; a < k; ++a)
                damped[a * k + a] *= 1 + lambda;
            if (!Solve(k, damped, rhs, step))
                return false;
            std::copy(u, u + 5, trial);
            double largest = 0, size = 0;
            for (std::size_t a = 0; a < k; ++a) {
                trial[a] += step[a];
                largest = std::max(largest, std::fabs(step[a]));
                size = std::max(size, std::fabs(u[a]));
            }
            const double trialCost = Sums(shape, points, count, weights, trial, nullptr, nullptr);
            if (std::isfinite(trialCost) && trialCost <= cost) {
                // Done when the step is lost in the unknowns' size or the gain in the sum's
                // rounding. A sum already at 0 passes the second test.
                const bool tiny = largest <= 1e-12 * std::max(size, 1.0) || cost - trialCost <= 1e-15 * cost;
                std::copy(trial, trial + 5, u);
                cost = trialCost;
                lambda = lambda / 10;
                settled = tiny;
                break;
            }
            // Refused, yet too small to matter: u is already at the minimum as far as rounding can
            // tell.
            if (largest <= 1e-12 * std::max(size, 1.0)) {
                settled = true;
                break;
            }
            // Refusals raise lambda through 0, 0.001, 0.01 and so on, shortening the step. After
            // 12 of them the outer loop goes on from the same u with the lambda reached.
            lambda = lambda == 0 ? 1e-3 : lambda * 10;
        }
        if (settled) {
            if (shape == Ellipse) {
                u[2] = std::fabs(u[2]);
                u[3] = std::fabs(u[3]);
            }
            std::copy(u, u + 5, unknowns);
            return true;
        }
    }
    // Out of iterations: the figure is still the better for them.
    std::copy(u, u + 5, unknowns);
    return true;
}

bool DirectStart(FitShape shape, const double* points, std::size_t count, double* unknowns)
{
    const StartValues start = shape == Line     ? TotalLeastSquaresLine(points, count)
                              : shape == Circle ? AlgebraicCircle(points, count)
                                                : DirectEllipse(points, count);
    if (!start.found)
        return false;
    std::copy(start.unknowns, start.unknowns + 5, unknowns);
    return true;
}

// Weight 1 up to kReweightTuning times s, then falling: at twice that distance Huber gives 0.5 and
// the other kind exp(-3), about 0.05. Both start from 1 at the limit, so the weight has no jump. A
// distance that is NaN or infinite gets 0.
double RobustWeight(Reweighting kind, double d, double s)
{
    const double q = std::fabs(d) / (kReweightTuning * s);
    if (!(q > 1))
        return std::isfinite(d) ? 1 : 0;
    return kind == Reweighting::Huber ? 1 / q : std::exp(1 - q * q);
}

bool Reweight(FitShape shape, const double* points, std::size_t count, Reweighting kind, double scale,
              double* unknowns)
{
    // No weight is ever negative, so starting from -1 makes the first change at least 1 and forces
    // at least one fit.
    std::vector<double> weights(count, -1.0), next(count);
    for (int round = 0; round < 30; ++round) {
        // Built anew each round, since it copies the unknowns the last fit changed. `scale` stays
        // fixed throughout.
        const FigureDistance distance(shape, unknowns);
        double change = 0;
        for (std::size_t i = 0; i < count; ++i) {
            next[i] = RobustWeight(kind, distance(points[2 * i], points[2 * i + 1]), scale);
            change = std::max(change, std::fabs(next[i] - weights[i]));
        }
        // Tested before refitting: the figure already comes from weights that agree with its own
        // distances to 1e-4.
        if (change <= 1e-4)
            return true;
        weights.swap(next);
        // On failure `unknowns` holds the figure of the last round that succeeded, not necessarily
        // the one passed in.
        if (!WeightedFigureFit(shape, points, count, weights, unknowns))
            return false;
    }
    // Thirty rounds without settling still count as success, with the last figure kept.
    return true;
}
