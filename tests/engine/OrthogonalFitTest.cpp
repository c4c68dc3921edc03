// The orthogonal-distance adjustment as a whole: its solutions against an
// independent brute-force minimisation, its standard deviations against a
// Monte Carlo spread, its tests against points with known faults, and its
// report, failures and the condition method's precision beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/FitObserver.h"
#include "engine/models/BestFitLine.h"
#include "tests/engine/ReportTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;

FitOptions Orthogonal(double sigma = 1)
{
    FitOptions options;
    options.method = FitMethod::Orthogonal;
    options.aprioriSigma = sigma;
    return options;
}

// --- an independent objective ------------------------------------------------------
// The distance of a point from a figure, by means that share nothing with
// the engine: long double arithmetic relative to a reference point near the
// figure, and for the ellipse a sampled search of the parametric angle
// refined by golden sections.

using Real = long double;

Real EllipseDistance(Real a, Real b, Real u, Real w)
{
    const auto squared = [&](Real phi) {
        const Real du = a * std::cos(phi) - u;
        const Real dw = b * std::sin(phi) - w;
        return du * du + dw * dw;
    };
    const int samples = 64;
    int best = 0;
    Real bestValue = squared(0);
    for (int k = 1; k < samples; ++k) {
        const Real value = squared(2 * kPi * k / samples);
        if (value < bestValue) {
            bestValue = value;
            best = k;
        }
    }
    Real lo = 2 * kPi * (best - 1) / samples;
    Real hi = 2 * kPi * (best + 1) / samples;
    const Real ratio = 0.6180339887498948482L;
    for (int k = 0; k < 70; ++k) {
        const Real m1 = hi - ratio * (hi - lo);
        const Real m2 = lo + ratio * (hi - lo);
        if (squared(m1) < squared(m2))
            hi = m2;
        else
            lo = m1;
    }
    return std::sqrt(squared(0.5L * (lo + hi)));
}

// The sum of squared orthogonal distances of the points from the figure
// with unknowns p, in the figure's coordinates relative to (x0, y0).
Real SumOfSquares(FitShape shape, const std::vector<Real>& p, const std::vector<double>& points, Real x0, Real y0)
{
    Real sum = 0;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const Real x = Real(points[i]) - x0;
        const Real y = Real(points[i + 1]) - y0;
        Real d = 0;
        switch (shape) {
        case Line:  // p: gradient, intercept at x0 relative to y0
            d = (p[0] * x + p[1] - y) / std::sqrt(1 + p[0] * p[0]);
            break;
        case Circle:
            d = std::hypot(x - p[0], y - p[1]) - p[2];
            break;
        case Ellipse: {
            const Real dx = x - p[0], dy = y - p[1];
            const Real c = std::cos(p[4]), s = std::sin(p[4]);
            d = EllipseDistance(std::fabs(p[2]), std::fabs(p[3]), dx * c + dy * s, dy * c - dx * s);
            break;
        }
        }
        sum += d * d;
    }
    return sum;
}

// A derivative-free compass search for a minimum of f from `start`, with
// first steps `steps`, until every step is below `finest` times its first.
std::vector<Real> CompassSearch(const std::function<Real(const std::vector<Real>&)>& f, std::vector<Real> p,
                                std::vector<Real> steps, Real finest)
{
    Real best = f(p);
    Real scale = 1;
    while (scale > finest) {
        bool improved = false;
        for (std::size_t j = 0; j < p.size(); ++j) {
            for (const Real sign : {1.0L, -1.0L}) {
                std::vector<Real> trial = p;
                trial[j] += sign * scale * steps[j];
                const Real value = f(trial);
                if (value < best) {
                    best = value;
                    p = trial;
                    improved = true;
                }
            }
        }
        if (!improved)
            scale /= 2;
    }
    return p;
}

// --- point sets ----------------------------------------------------------------------

// Points at angles from..to (radians) on the ellipse, plus seeded normal
// noise of `sigma` on both coordinates.
std::vector<double> EllipseArc(double xc, double yc, double a, double b, double t, double from, double to, int count,
                               double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> points;
    for (int k = 0; k < count; ++k) {
        const double phi = from + (to - from) * k / (count - 1);
        const double u = a * std::cos(phi), w = b * std::sin(phi);
        const double ex = sigma * noise(random);
        const double ey = sigma * noise(random);
        // The offset added last, as a surveyor's coordinates would come.
        points.push_back(xc + (u * std::cos(t) - w * std::sin(t) + ex));
        points.push_back(yc + (u * std::sin(t) + w * std::cos(t) + ey));
    }
    return points;
}

std::vector<double> LinePoints(double x0, double y0, double m, int count, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> points;
    for (int k = 0; k < count; ++k) {
        const double x = 2.5 * k - 20;
        points.push_back(x0 + (x + sigma * noise(random)));
        points.push_back(y0 + (m * x + sigma * noise(random)));
    }
    return points;
}

struct Problem {
    std::string name;
    FitShape shape;
    std::vector<double> points;
    double x0, y0;  // the reference the independent objective works from
    double size;    // of the figure, for step sizes and tolerances
};

std::vector<Problem> Problems()
{
    return {
        {"full circle", Circle, EllipseArc(3, -2, 10, 10, 0, 0, 2 * kPi * 23 / 24, 24, 0.1, 1), 0, 0, 10},
        {"90 degree arc", Circle, EllipseArc(0, 0, 50, 50, 0, 0.4, 0.4 + kPi / 2, 12, 0.2, 2), 0, 0, 50},
        // Four points on 8 degrees of a radius-100 circle, every second one
        // pushed out by 5 mm: the best circle is nearly a straight line.
        {"nearly flat arc of four points", Circle,
         {100 * std::cos(0.00), 100 * std::sin(0.00), 100.005 * std::cos(0.05), 100.005 * std::sin(0.05),
          100 * std::cos(0.10), 100 * std::sin(0.10), 100.005 * std::cos(0.14), 100.005 * std::sin(0.14)},
         0, 0, 100},
        {"rotated ellipse", Ellipse, EllipseArc(3, 2, 10, 5, 0.5, 0, 2 * kPi * 29 / 30, 30, 0.05, 3), 0, 0, 10},
        {"120 degree ellipse arc", Ellipse, EllipseArc(3, 2, 10, 5, 0.5, 0, 2 * kPi / 3, 20, 0.05, 7), 0, 0, 10},
        {"circle at survey coordinates", Circle,
         EllipseArc(500000, 5000000, 40, 40, 0, 0.2, 4.0, 15, 0.01, 4), 500000, 5000000, 40},
        {"ellipse at survey coordinates", Ellipse,
         EllipseArc(500000, 5000000, 40, 25, 2.2, 0, 2 * kPi * 0.9, 25, 0.01, 5), 500000, 5000000, 40},
        {"line", Line, LinePoints(0, 100, -0.8, 17, 0.3, 6), 0, 100, 40},
        {"ellipse arc on which increments overshoot", Ellipse,
         {7.822,  14.583, -3.896, 8.953,  2.499,  14.517, -4.394, 6.855,  -4.180, 6.374,  0.746,  14.246,
          -1.254, 13.125, -0.284, 13.500, -2.293, 11.378, -0.558, 13.495, 11.857, 11.146, -4.611, 4.585,
          4.299,  14.560, 6.190,  14.445, -3.595, 9.756,  0.958,  13.902, 4.541,  14.941, 12.017, 11.161,
          0.502,  13.859, 0.649,  14.314, -2.673, 11.007, 10.693, 12.737, -0.230, 13.081, 13.696, 9.353,
          -2.370, 10.740, 7.326,  14.431},
         0, 0, 12},
        {"line at survey coordinates", Line, LinePoints(500000, 5000000, 0.3, 17, 0.01, 8), 500000, 5000000, 40},
    };
}

Problem Named(const std::string& name)
{
    for (Problem& problem : Problems())
        if (problem.name == name)
            return problem;
    ADD_FAILURE() << "no problem " << name;
    return {};
}

TEST(OrthogonalFit, NoDerivativeFreeSearchImprovesOnTheSolution)
{
    for (const Problem& problem : Problems()) {
        SCOPED_TRACE(problem.name);
        const FitRun run = RunFit(problem.shape, problem.points, 1, Orthogonal());
        ASSERT_TRUE(run.solved) << (run.lines.empty() ? "" : run.lines.back());
        const std::size_t u = std::size_t(run.result.unknownCount);
        const std::size_t n = problem.points.size() / 2;

        // The solution in the independent objective's coordinates.
        std::vector<Real> p(run.result.solution, run.result.solution + u);
        if (problem.shape == Line) {
            p[1] = p[0] * Real(problem.x0) + p[1] - Real(problem.y0);
        } else {
            p[0] -= problem.x0;
            p[1] -= problem.y0;
        }
        const auto f = [&](const std::vector<Real>& q) {
            return SumOfSquares(problem.shape, q, problem.points, problem.x0, problem.y0);
        };
        const Real atSolution = f(p);

        // The engine's residuals are the signed distances: their squares add
        // up to the same sum, which is the report's variance times n - u.
        Real residuals = 0;
        for (std::size_t i = 0; i < n; ++i)
            residuals += Real(run.Residual(int(i))) * run.Residual(int(i));
        EXPECT_NEAR(double(residuals), double(atSolution), 1e-9 * double(atSolution) + 1e-18);
        EXPECT_NEAR(run.result.variance * run.result.degreesOfFreedom, double(atSolution),
                    1e-9 * double(atSolution) + 1e-18);

        std::vector<Real> steps(u, 1e-3L * problem.size);
        if (problem.shape == Line)
            steps[0] = 1e-4L;
        if (problem.shape == Ellipse)
            steps[4] = 1e-4L;
        const std::vector<Real> searched = CompassSearch(f, p, steps, 1e-7L);
        // Not lower by more than rounding, and (where the minimum is not
        // flat) no further away than the search's own last steps.
        EXPECT_GE(double(f(searched)), double(atSolution) * (1 - 1e-10));
        if (problem.name != "nearly flat arc of four points") {
            for (std::size_t j = 0; j < u; ++j)
                EXPECT_NEAR(double(searched[j]), double(p[j]), 1e-6 * double(steps[j]) * 1e3) << "unknown " << j;
        }

        // Every adjusted point is its foot point: on the figure, as far from
        // the given point as its residual says.
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<double> foot = {run.adjusted[2 * i], run.adjusted[2 * i + 1]};
            EXPECT_NEAR(double(std::sqrt(SumOfSquares(problem.shape, p, foot, problem.x0, problem.y0))), 0,
                        1e-9 * problem.size);
            EXPECT_NEAR(std::hypot(foot[0] - problem.points[2 * i], foot[1] - problem.points[2 * i + 1]),
                        std::fabs(run.Residual(int(i))), 1e-9 * problem.size);
        }
    }
}

TEST(OrthogonalFit, FitsTheArcOnWhichTheConditionEllipseCollapses)
{
    const Problem arc = Named("120 degree ellipse arc");
    const FitRun condition = RunFit(Ellipse, arc.points, 1);
    EXPECT_FALSE(condition.solved);
    EXPECT_EQ(condition.result.status, FitStatus::Rejected);

    const FitRun orthogonal = RunFit(Ellipse, arc.points, 1, Orthogonal());
    ASSERT_TRUE(orthogonal.solved);
    // Near the true ellipse (3, 2, 10, 5, 0.5), within a few of its own
    // standard deviations.
    const double truth[5] = {3, 2, 10, 5, 0.5};
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(orthogonal.Unknown(j), truth[j], 5 * orthogonal.result.stdDevs[j]) << j;
}

TEST(OrthogonalFit, TheLineIsTheClosedFormTotalLeastSquaresLine)
{
    // At survey coordinates the closed form in long double, on centred
    // coordinates, against the adjustment.
    const std::vector<double> points = LinePoints(412345.678, 5712345.01, 0.7, 25, 0.02, 9);
    const std::size_t n = points.size() / 2;
    Real mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += points[2 * i];
        my += points[2 * i + 1];
    }
    mx /= n;
    my /= n;
    Real sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Real dx = points[2 * i] - mx, dy = points[2 * i + 1] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    const Real m = (syy - sxx + std::sqrt((syy - sxx) * (syy - sxx) + 4 * sxy * sxy)) / (2 * sxy);
    const Real c = my - m * mx;

    const FitRun run = RunFit(Line, points, 1, Orthogonal());
    ASSERT_TRUE(run.solved);
    EXPECT_NEAR(run.Unknown(0), double(m), 1e-12);
    EXPECT_NEAR(run.Unknown(1), double(c), 1e-9 * std::fabs(double(c)));
}

// --- precision ------------------------------------------------------------------------

struct Spread {
    std::vector<double> mean, empiricalStdDev, meanReportedStdDev;
    std::vector<double> empiricalCorrelation, meanReportedCorrelation;  // u x u
};

// Fits `replicas` noisy copies of one figure and compares the spread of the
// solutions with the standard deviations each fit reported.
Spread MonteCarlo(FitShape shape, const std::function<std::vector<double>(unsigned)>& points, int replicas)
{
    std::vector<std::vector<double>> solutions;
    Spread spread;
    std::size_t u = 0;
    for (int r = 0; r < replicas; ++r) {
        const FitRun run = RunFit(shape, points(unsigned(1000 + r)), 1, Orthogonal());
        EXPECT_TRUE(run.solved) << r;
        if (!run.solved)
            continue;
        u = std::size_t(run.result.unknownCount);
        solutions.emplace_back(run.result.solution, run.result.solution + u);
        spread.meanReportedStdDev.resize(u);
        spread.meanReportedCorrelation.resize(u * u);
        for (std::size_t j = 0; j < u; ++j)
            spread.meanReportedStdDev[j] += run.result.stdDevs[j] / replicas;
        for (std::size_t j = 0; j < u * u; ++j)
            spread.meanReportedCorrelation[j] += run.result.correlations[j] / replicas;
    }
    const double count = double(solutions.size());
    spread.mean.assign(u, 0);
    for (const auto& s : solutions)
        for (std::size_t j = 0; j < u; ++j)
            spread.mean[j] += s[j] / count;
    std::vector<double> covariance(u * u, 0);
    for (const auto& s : solutions)
        for (std::size_t j = 0; j < u; ++j)
            for (std::size_t k = 0; k < u; ++k)
                covariance[j * u + k] += (s[j] - spread.mean[j]) * (s[k] - spread.mean[k]) / (count - 1);
    for (std::size_t j = 0; j < u; ++j)
        spread.empiricalStdDev.push_back(std::sqrt(covariance[j * u + j]));
    for (std::size_t j = 0; j < u; ++j)
        for (std::size_t k = 0; k < u; ++k)
            spread.empiricalCorrelation.push_back(covariance[j * u + k] /
                                                  (spread.empiricalStdDev[j] * spread.empiricalStdDev[k]));
    return spread;
}

TEST(OrthogonalFit, StandardDeviationsMatchTheMonteCarloSpread)
{
    struct Case {
        const char* name;
        FitShape shape;
        std::function<std::vector<double>(unsigned)> points;
    };
    const Case cases[] = {
        {"line", Line, [](unsigned seed) { return LinePoints(0, 10, 0.6, 20, 0.2, seed); }},
        {"full circle", Circle,
         [](unsigned seed) { return EllipseArc(3, -2, 10, 10, 0, 0, 2 * kPi * 0.95, 20, 0.05, seed); }},
        {"90 degree arc", Circle,
         [](unsigned seed) { return EllipseArc(0, 0, 50, 50, 0, 0.4, 0.4 + kPi / 2, 15, 0.1, seed); }},
        {"rotated ellipse", Ellipse,
         [](unsigned seed) { return EllipseArc(3, 2, 10, 5, 0.5, 0, 2 * kPi * 0.95, 30, 0.05, seed); }},
        {"ellipse at survey coordinates", Ellipse,
         [](unsigned seed) { return EllipseArc(500000, 5000000, 40, 25, 1.2, 0, 2 * kPi * 0.6, 25, 0.02, seed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Spread spread = MonteCarlo(c.shape, c.points, 300);
        const std::size_t u = spread.mean.size();
        ASSERT_GT(u, 0u);
        for (std::size_t j = 0; j < u; ++j) {
            const double ratio = spread.empiricalStdDev[j] / spread.meanReportedStdDev[j];
            EXPECT_GT(ratio, 0.85) << "unknown " << j;
            EXPECT_LT(ratio, 1.15) << "unknown " << j;
        }
        // The sampling error of a correlation from 300 replicas is about
        // 0.06; a sign or an exchange of unknowns is a far larger fault.
        for (std::size_t j = 0; j < u * u; ++j)
            EXPECT_NEAR(spread.empiricalCorrelation[j], spread.meanReportedCorrelation[j], 0.25) << "element " << j;
    }
}

TEST(OrthogonalFit, RedundancyNumbersAddUpToTheDegreesOfFreedom)
{
    for (const Problem& problem : Problems()) {
        SCOPED_TRACE(problem.name);
        const FitRun run = RunFit(problem.shape, problem.points, 1, Orthogonal());
        ASSERT_TRUE(run.solved);
        double sum = 0;
        for (std::size_t i = 0; i < problem.points.size() / 2; ++i) {
            EXPECT_GE(run.result.redundancy[i], -1e-12);
            EXPECT_LE(run.result.redundancy[i], 1 + 1e-12);
            sum += run.result.redundancy[i];
        }
        EXPECT_NEAR(sum, run.result.degreesOfFreedom, 1e-9);
    }
}

// --- tests of the model --------------------------------------------------------------

TEST(OrthogonalFit, OneGrossErrorIsTheOneFlaggedPoint)
{
    const double sigma = 0.01;
    for (const FitShape shape : {Line, Circle, Ellipse}) {
        SCOPED_TRACE(shape);
        std::vector<double> points = shape == Line ? LinePoints(100, 200, 0.4, 30, sigma, 21)
                                                   : EllipseArc(100, 200, 20, shape == Circle ? 20 : 12, 0.3, 0,
                                                                2 * kPi * 29 / 30, 30, sigma, 21);
        // Point 11 moved by 15 sigma across the figure (y is across it at
        // that point for all three).
        const std::size_t bad = 11;
        points[2 * bad + 1] += 15 * sigma;

        const FitRun run = RunFit(shape, points, 1, Orthogonal(sigma));
        ASSERT_TRUE(run.solved);
        EXPECT_EQ(run.result.outliers, std::vector<std::int32_t>{std::int32_t(bad)});
        EXPECT_NEAR(run.result.outlierCritical, 3.2905267314919255, 1e-12);
        EXPECT_GT(std::fabs(run.result.standardizedResiduals[bad]), 3.29);
        EXPECT_EQ(ValueAfter(run.lines, "Outlier test of the points         ***"), "FAILS***");
        EXPECT_NEAR(std::stod(ValueAfter(run.lines, "Outlier: point 12                  ")),
                    run.result.standardizedResiduals[bad], 1e-6);
    }
}

TEST(OrthogonalFit, OutliersAreFoundOneAtATime)
{
    // Twelve points of a circle, two of them far out: tested all at once,
    // the two gross errors push most of the good points beyond the critical
    // value too. Found one at a time, only the two are flagged.
    const double sigma = 0.01;
    auto points = EllipseArc(3, 2, 10, 10, 0, 0.1, 0.1 + 2 * kPi * 11 / 12, 12, sigma, 41);
    const auto pushOut = [&](std::size_t i, double by) {
        const double dx = points[2 * i] - 3, dy = points[2 * i + 1] - 2;
        const double rho = std::hypot(dx, dy);
        points[2 * i] += by * dx / rho;
        points[2 * i + 1] += by * dy / rho;
    };
    pushOut(4, 0.6);
    pushOut(9, -0.3);
    const FitRun run = RunFit(Circle, points, 1, Orthogonal(sigma));
    ASSERT_TRUE(run.solved);
    int beyond = 0;
    for (int i = 0; i < 12; ++i)
        beyond += std::fabs(run.result.standardizedResiduals[i]) > run.result.outlierCritical ? 1 : 0;
    EXPECT_GT(beyond, 4);
    EXPECT_EQ(run.result.outliers, (std::vector<std::int32_t>{4, 9}));

    // The report lists them as found, the larger first, each with its
    // standardized residual once the ones before it were taken out: for the
    // second, what a fit without the first gives it (to the linearisation).
    const auto found = std::find_if(run.lines.begin(), run.lines.end(),
                                    [](const std::string& line) { return line.rfind("Outlier: point", 0) == 0; });
    ASSERT_NE(found, run.lines.end());
    ASSERT_NE(found + 1, run.lines.end());
    EXPECT_EQ(found->substr(0, 35), "Outlier: point 5                   ");
    EXPECT_EQ((found + 1)->substr(0, 35), "Outlier: point 10                  ");
    std::vector<double> without = points;
    without.erase(without.begin() + 8, without.begin() + 10);
    const FitRun refit = RunFit(Circle, without, 1, Orthogonal(sigma));
    ASSERT_TRUE(refit.solved);
    EXPECT_NEAR(std::stod((found + 1)->substr(35)), refit.result.standardizedResiduals[8],
                0.02 * std::fabs(refit.result.standardizedResiduals[8]));
    EXPECT_EQ(refit.result.outliers, (std::vector<std::int32_t>{8}));
}

TEST(OrthogonalFit, AmongManyPointsTheFlaggedAreThoseOfThePlainTest)
{
    // 20000 points with the a priori sigma a fifth too small: a few dozen
    // pass the critical value by chance. None of them can move another's w
    // noticeably, so they are flagged together, exactly the points whose
    // plain standardized residual is beyond it.
    const auto points = EllipseArc(0, 0, 100, 60, 0.3, 0, 2 * kPi, 20000, 0.06, 51);
    const FitRun run = RunFit(Ellipse, points, 1, Orthogonal(0.05));
    ASSERT_TRUE(run.solved);
    std::vector<std::int32_t> beyond;
    for (std::int32_t i = 0; i < 20000; ++i)
        if (std::fabs(run.result.standardizedResiduals[std::size_t(i)]) > run.result.outlierCritical)
            beyond.push_back(i);
    EXPECT_GT(beyond.size(), 20u);
    EXPECT_EQ(run.result.outliers, beyond);
}

TEST(OrthogonalFit, GlobalTestPassesWithTheTrueSigmaAndFailsWithOneTenTimesTooSmall)
{
    const double sigma = 0.05;
    const auto points = EllipseArc(3, 2, 10, 5, 0.5, 0, 2 * kPi * 0.95, 40, sigma, 31);
    const FitRun right = RunFit(Ellipse, points, 1, Orthogonal(sigma));
    ASSERT_TRUE(right.solved);
    EXPECT_TRUE(right.result.testsMade);
    EXPECT_TRUE(right.result.globalTest.passed);
    EXPECT_EQ(right.result.globalTest.degreesOfFreedom, 35);
    EXPECT_NEAR(right.result.globalTest.critical, 49.801849, 1e-6);
    EXPECT_NEAR(right.result.globalTest.statistic, right.result.variance * 35 / (sigma * sigma), 1e-9);
    EXPECT_TRUE(right.result.outliers.empty());
    EXPECT_EQ(ValueAfter(right.lines, "Global test of the model           ***"), "PASSES***");

    const FitRun tight = RunFit(Ellipse, points, 1, Orthogonal(sigma / 10));
    ASSERT_TRUE(tight.solved);
    EXPECT_FALSE(tight.result.globalTest.passed);
    EXPECT_EQ(ValueAfter(tight.lines, "Global test of the model           ***"), "FAILS***");
    // The solution does not depend on the a priori sigma.
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(tight.Unknown(j), right.Unknown(j));
}

// --- the report and the failures ---------------------------------------------------

TEST(OrthogonalFit, ReportKeepsTheDescribedLinesFirstThenPrecisionAndTests)
{
    // Four points on the unit circle about (10, 5) and one 0.1 outside.
    const std::vector<double> points = {12, 5, 10, 7, 8, 5, 10, 3, 10 + 2.1 * std::cos(0.7), 5 + 2.1 * std::sin(0.7)};
    const FitRun run = RunFit(Circle, points, 1, Orthogonal(0.05));
    ASSERT_TRUE(run.solved);
    ASSERT_GE(run.lines.size(), 14u);
    const std::vector<std::string> classicLines(run.lines.begin(), run.lines.begin() + 12);
    const std::vector<std::string> labels = {
        "Global check of the adjustment     ***", "Check of the evaluated unknowns    ***",
        "Number of observations             ",    "Number of unknowns                 ",
        "Degrees of freedom                 ",    "Iterations until convergence       ",
        "Variance                           ",    "Std. dev. observation unit weight  ",
        "***********************************",    "Adj. circle centre X               ",
        "Adj. circle centre Y               ",    "Adj. circle radius                 ",
    };
    for (std::size_t k = 0; k < labels.size(); ++k)
        EXPECT_EQ(classicLines[k].substr(0, labels[k].size()), labels[k]) << k;
    EXPECT_EQ(ValueAfter(run.lines, "Number of observations             "), "5");
    EXPECT_EQ(ValueAfter(run.lines, "Degrees of freedom                 "), "2");

    const std::vector<std::string> rest(run.lines.begin() + 12, run.lines.end());
    const std::vector<std::string> expectedLabels = {
        "***********************************",
        "Orthogonal distances: precision of the unknowns",
        "Std. dev. circle centre X          ",
        "Std. dev. circle centre Y          ",
        "Std. dev. circle radius            ",
        "Correlations of the unknowns",
        "",
        "",
        "",
        "***********************************",
        "Orthogonal distances: tests of the model",
        "A priori std. dev. of a coordinate 0.05",
        "Significance of the global test    0.05",
        "Global test statistic              ",
        "Global test critical value         5.991465",
        "Global test of the model           ***",
        "Significance of each outlier test  0.001",
        "Outlier test critical value        3.290527",
        "Largest standardized residual      ",
        "Outlier test of the points         ***PASSES***",
        "Outliers expected by chance        0.005000",
        "***********************************",
        "Orthogonal distances: reliability of the points",
        "Power of each outlier test         0.8",
        "Non-centrality parameter           17.0746",
        "  Point   Redundancy          MDB   Bias/noise  Centre shift",
        "      ",
        "      ",
        "      ",
        "      ",
        "      ",
        "***********************************",
        "Orthogonal distances: standard ellipse of the centre",
        "A posteriori std. dev. unit weight ",
        "Semi-major axis                    ",
        "Semi-minor axis                    ",
        "Major axis from +x (radians)       ",
        "95% scale factor, a priori         2.44775",
        "95% scale factor, a posteriori     6.16441",
    };
    ASSERT_EQ(rest.size(), expectedLabels.size());
    for (std::size_t k = 0; k < rest.size(); ++k)
        EXPECT_EQ(rest[k].substr(0, expectedLabels[k].size()), expectedLabels[k]) << k;
    // The correlation matrix, a row a line: symmetric, ones on the
    // diagonal, as the result holds it.
    for (int j = 0; j < 3; ++j) {
        std::istringstream row(rest[std::size_t(6 + j)]);
        for (int k = 0; k < 3; ++k) {
            double value = 0;
            ASSERT_TRUE(row >> value) << rest[std::size_t(6 + j)];
            EXPECT_NEAR(value, run.result.correlations[3 * j + k], 5e-7);
            EXPECT_NEAR(value, run.result.correlations[3 * k + j], 5e-7);
        }
        EXPECT_EQ(run.result.correlations[4 * j], 1);
    }

    // Verbosity 0 is the unknowns alone, as for the condition method.
    const FitRun quiet = RunFit(Circle, points, 0, Orthogonal(0.05));
    EXPECT_EQ(quiet.lines.size(), 3u);
}

TEST(OrthogonalFit, VerbosityTwoListsRedundancyAndStandardizedResiduals)
{
    const std::vector<double> points = {12, 5, 10, 7, 8, 5, 10, 3, 10 + 2.1 * std::cos(0.7), 5 + 2.1 * std::sin(0.7)};
    const FitRun run = RunFit(Circle, points, 2, Orthogonal(0.05));
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(ValueAfter(run.lines, "Redundancy:      ").substr(0, 4), "[5](");
    EXPECT_EQ(ValueAfter(run.lines, "Standardized res.").substr(0, 4), "[5](");
    // The same numbers as at verbosity 1.
    const FitRun brief = RunFit(Circle, points, 1, Orthogonal(0.05));
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(run.Unknown(j), brief.Unknown(j));
}

TEST(OrthogonalFit, PointsThatDetermineNoFigureEndInNoSolutionWithTheReason)
{
    struct Case {
        const char* name;
        FitShape shape;
        std::vector<double> points;
        FitStatus status;
        const char* line;
    };
    const Case cases[] = {
        {"no best line", Line, {1, 1, -1, 1, -1, -1, 1, -1}, FitStatus::NoFigure,
         "No solution. The points spread equally in every direction: no straight line fits them best."},
        {"circle on a line", Circle, {0, 0, 1, 2, 2, 4, 3, 6, 4, 8}, FitStatus::NoFigure,
         "No solution. The points lie on a straight line: they determine no circle."},
        {"ellipse on a line", Ellipse, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7}, FitStatus::NoFigure,
         "No solution. The points lie on a straight line: they determine no ellipse."},
        {"one point", Ellipse, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, FitStatus::NoFigure,
         "No solution. All points coincide: they determine no figure."},
        {"too few", Circle, {0, 0, 1, 1, 2, 0}, FitStatus::TooFewPoints,
         "No solution. Too few input points, need 1 or more."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int verbosity : {-1, 0, 1, 3}) {
            const FitRun run = RunFit(c.shape, c.points, verbosity, Orthogonal());
            EXPECT_FALSE(run.solved);
            EXPECT_EQ(run.result.status, c.status);
            EXPECT_EQ(run.result.message, c.line);
            ASSERT_FALSE(run.lines.empty());
            EXPECT_EQ(run.lines.back(), c.line);
            EXPECT_EQ(run.result.residuals, nullptr);
        }
    }
}

TEST(OrthogonalFit, AnOvershootingIncrementIsTakenBack)
{
    // A noisy arc of a nearly circular ellipse, on which plain
    // Gauss-Newton increments overshoot: damped steps after which the sum
    // grew are taken back (the observer hears of them). The brute-force
    // test above checks the solution it reaches.
    struct Case {
        const char* name;
        FitShape shape;
        bool rejects;
    };
    for (const Case& c : {Case{"ellipse arc on which increments overshoot", Ellipse, true},
                          Case{"full circle", Circle, false}}) {
        SCOPED_TRACE(c.name);
        int rejected = 0;
        FunctionObserver observer([&](const IterationSummary& s) {
            rejected += s.halvings > 0 ? 1 : 0;
            return FitObserver::Decision::Continue;
        });
        FitOptions options = Orthogonal();
        options.observer = &observer;
        const FitRun run = RunFit(c.shape, Named(c.name).points, 3, options);
        ASSERT_TRUE(run.solved) << run.lines.back();
        EXPECT_EQ(rejected > 0, c.rejects);
        EXPECT_EQ(ValueAfter(run.lines, "Halved increment "), "<missing: Halved increment >");
    }
}

// --- the condition method's precision -------------------------------------------------

TEST(ConditionPrecision, StandardDeviationsComeFromItsOwnNormalMatrix)
{
    // Three points (0, 0), (1, 0), (2, 3): N = [[5, 3], [3, 3]], variance
    // 1.5; Q = N^-1 = [[0.5, -0.5], [-0.5, 5/6]].
    const FitRun run = RunFit(Line, {0, 0, 1, 0, 2, 3}, 1);
    ASSERT_TRUE(run.solved);
    EXPECT_NEAR(run.result.stdDevs[0], std::sqrt(1.5 * 0.5), 1e-12);
    EXPECT_NEAR(run.result.stdDevs[1], std::sqrt(1.5 * 5.0 / 6), 1e-12);
    EXPECT_DOUBLE_EQ(run.result.correlations[0], 1);
    EXPECT_NEAR(run.result.correlations[1], -0.5 / std::sqrt(0.5 * 5.0 / 6), 1e-12);
    EXPECT_DOUBLE_EQ(run.result.correlations[1], run.result.correlations[2]);
    // Redundancy 1 - a' Q a: for x = 0, 1, 2: 1 - 5/6, 1 - 1/3, 1 - 5/6.
    EXPECT_NEAR(run.result.redundancy[0], 1.0 / 6, 1e-12);
    EXPECT_NEAR(run.result.redundancy[1], 2.0 / 3, 1e-12);
    EXPECT_NEAR(run.result.redundancy[2], 1.0 / 6, 1e-12);
    // v = -0.5, 1, -0.5 over the a priori sigma 1 and sqrt(r).
    EXPECT_NEAR(run.result.standardizedResiduals[1], 1 / std::sqrt(2.0 / 3), 1e-12);
    // The condition method makes no tests, and its report is the classic one.
    EXPECT_FALSE(run.result.testsMade);
    EXPECT_TRUE(run.result.outliers.empty());
    EXPECT_EQ(run.lines.size(), 11u);
}

TEST(ConditionPrecision, FollowsTheEllipsesExchangeOfItsSemiAxes)
{
    // Twelve points of one ellipse, every second one 1 % out and the others
    // 1 % in, turned by 0.3 and by 2.0: the second fit ends with its
    // semi-axes the wrong way round, which Normalise exchanges. The figure
    // is the same, so its precision must be too.
    const auto turned = [](double t) {
        std::vector<double> points;
        for (int k = 0; k < 12; ++k) {
            const double phi = k * kPi / 6;
            const double f = k % 2 == 1 ? 1.01 : 0.99;
            const double u = f * 10 * std::cos(phi), w = f * 5 * std::sin(phi);
            points.push_back(u * std::cos(t) - w * std::sin(t));
            points.push_back(u * std::sin(t) + w * std::cos(t));
        }
        return points;
    };
    const FitRun plain = RunFit(Ellipse, turned(0.3), 1);
    const FitRun exchanged = RunFit(Ellipse, turned(2.0), 1);
    ASSERT_TRUE(plain.solved);
    ASSERT_TRUE(exchanged.solved);
    EXPECT_NEAR(plain.Unknown(2), exchanged.Unknown(2), 1e-9);
    EXPECT_GT(plain.result.stdDevs[2], 1.1 * plain.result.stdDevs[3]);
    for (int j = 2; j < 4; ++j)
        EXPECT_NEAR(plain.result.stdDevs[j], exchanged.result.stdDevs[j], 1e-6 * plain.result.stdDevs[j]) << j;
    EXPECT_NEAR(plain.result.correlations[2 * 5 + 3], exchanged.result.correlations[2 * 5 + 3], 1e-6);
}

// A line whose Normalise turns its unknowns round, or negates one, as an
// ellipse's may: the precision must follow.
class RearrangedLine : public BestFitLine {
public:
    RearrangedLine(std::ostream& report, bool exchange)
        : BestFitLine(report)
        , m_exchange(exchange)
    {
    }

protected:
    void Normalise() override
    {
        if (m_exchange) {
            std::swap(unknownVector(0, 0), unknownVector(1, 0));
            ExchangeUnknowns(0, 1);
        } else {
            unknownVector(0, 0) = -unknownVector(0, 0);
            NegateUnknown(0);
        }
    }

private:
    bool m_exchange;
};

TEST(ConditionPrecision, FollowsUnknownsThatNormaliseRearranges)
{
    std::vector<double> points = {0, 0, 1, 0, 2, 3, 3, 3.5};
    const auto solve = [&](BestFit& engine) {
        FitData request;
        request.pointCount = 4;
        request.points = points.data();
        FitData result;
        EXPECT_TRUE(engine.Solve(request, result));
        return result;
    };
    std::ostringstream report;
    BestFitLine plainEngine(report);
    RearrangedLine exchangingEngine(report, true);
    RearrangedLine negatingEngine(report, false);
    const FitData plain = solve(plainEngine);
    const FitData exchanged = solve(exchangingEngine);
    const FitData negated = solve(negatingEngine);
    EXPECT_DOUBLE_EQ(exchanged.stdDevs[0], plain.stdDevs[1]);
    EXPECT_DOUBLE_EQ(exchanged.stdDevs[1], plain.stdDevs[0]);
    EXPECT_DOUBLE_EQ(exchanged.correlations[1], plain.correlations[1]);
    EXPECT_DOUBLE_EQ(negated.stdDevs[0], plain.stdDevs[0]);
    EXPECT_DOUBLE_EQ(negated.stdDevs[1], plain.stdDevs[1]);
    EXPECT_DOUBLE_EQ(negated.correlations[1], -plain.correlations[1]);
    EXPECT_DOUBLE_EQ(negated.correlations[2], -plain.correlations[2]);
    EXPECT_LT(std::fabs(plain.correlations[1]), 1);
    EXPECT_GT(std::fabs(plain.correlations[1]), 0.1);
}

} // namespace
