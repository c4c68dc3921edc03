// Fits far from the origin and of any size converge to the accurate
// least-squares answer, and stop only when the increment is negligible for
// the figure: the convergence limit follows the rounding level of the
// unknowns and the size of the figure, and reduces to the absolute 1e-9 for
// figures of ordinary size near the origin.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "engine/models/BestFitCircle.h"
#include "engine/models/BestFitEllipse.h"
#include "engine/models/BestFitLine.h"
#include "tests/engine/ReportTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct OrdinaryLeastSquares {
    long double m, c;
};

// The line through the points by the textbook formula on centred x, in
// extended precision: the answer the adjustment must reach.
OrdinaryLeastSquares CentredLine(const std::vector<double>& points)
{
    const std::size_t n = points.size() / 2;
    long double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += points[2 * i];
        my += points[2 * i + 1];
    }
    mx /= n;
    my /= n;
    long double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long double dx = points[2 * i] - mx;
        sxx += dx * dx;
        sxy += dx * (points[2 * i + 1] - my);
    }
    const long double m = sxy / sxx;
    return {m, my - m * mx};
}

void ExpectRelative(double got, long double want, double tolerance, const std::string& what)
{
    EXPECT_LE(std::fabs(double((got - want) / want)), tolerance) << what << ": " << got << " against " << double(want);
}

std::vector<double> NoisyLine(double x0, double spread, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> points;
    for (int i = 0; i < count; ++i) {
        const double x = x0 + spread * unit(random);
        points.push_back(x);
        points.push_back(5712345.01 + 0.37 * (x - x0) + 0.05 * (unit(random) - 0.5));
    }
    return points;
}

TEST(SurveyCoordinates, TheReadmesLineConverges)
{
    const std::vector<double> points = {412345.678, 5712345.01, 412350.5, 5712351, 412360, 5712360.25};
    for (int verbosity : {0, 1, 3}) {
        const auto run = RunFit(Line, points, verbosity);
        ASSERT_TRUE(run.solved) << run.result.message;
        const auto want = CentredLine(points);
        ExpectRelative(run.Unknown(0), want.m, 1e-9, "gradient");
        ExpectRelative(run.Unknown(1), want.c, 1e-9, "intercept");
        EXPECT_LE(run.result.iterations, 3);
    }
}

TEST(SurveyCoordinates, LinesFarFromTheOriginAreTheCentredLeastSquaresLine)
{
    struct Case {
        double x0, spread;
        int count;
        double tolerance;
    };
    const Case cases[] = {
        {1e5, 200, 25, 1e-9},
        {1e6, 200, 25, 1e-9},
        {1e7, 200, 25, 1e-9},
        {1e8, 200, 25, 1e-9},
        {-3e7, 50, 1000, 1e-9},
        // A spread of 10 at 1e8: the uncentred normal matrix is singular in
        // doubles. The fit is limited only by the rounding of each point's
        // misclosure, y - (m x + c) with m x about 4e7.
        {1e8, 10, 3, 1e-8},
        {1e8, 10, 12, 1e-8},
    };
    for (const auto& c : cases) {
        const auto points = NoisyLine(c.x0, c.spread, c.count, unsigned(c.count));
        const std::string what = "x about " + std::to_string(c.x0) + ", spread " + std::to_string(c.spread);
        const auto run = RunFit(Line, points);
        ASSERT_TRUE(run.solved) << what << ": " << run.result.message;
        const auto want = CentredLine(points);
        ExpectRelative(run.Unknown(0), want.m, c.tolerance, what + ", gradient");
        ExpectRelative(run.Unknown(1), want.c, c.tolerance, what + ", intercept");
        EXPECT_LE(run.result.iterations, 3) << what;
    }
}

// Points of a circle or an ellipse of size 100 around the origin.
std::vector<double> Figure(FitShape shape, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> points;
    for (int i = 0; i < count; ++i) {
        const double phi = 2 * kPi * i / count;
        const double e = 0.2 * (unit(random) - 0.5);
        if (shape == Circle) {
            points.push_back((100 + e) * std::cos(phi));
            points.push_back((100 + e) * std::sin(phi));
        } else {
            const double u = 100 * std::cos(phi), w = (40 + e) * std::sin(phi);
            points.push_back(u * std::cos(0.6) - w * std::sin(0.6));
            points.push_back(u * std::sin(0.6) + w * std::cos(0.6));
        }
    }
    return points;
}

// The same points shifted far away fit the same figure, shifted, to the
// rounding level of the coordinates there (the spacing of the doubles near
// the offset). The shift back is exact, so both fits see the same geometry.
TEST(SurveyCoordinates, CirclesAndEllipsesFarFromTheOrigin)
{
    for (FitShape shape : {Circle, Ellipse}) {
        for (double offset : {1e5, 1e6, 1e7, 2e7, 1e8}) {
            std::vector<double> far = Figure(shape, 40, 3);
            std::vector<double> local(far.size());
            for (std::size_t i = 0; i < far.size(); i += 2) {
                far[i] += offset;
                far[i + 1] += 0.7 * offset;
                local[i] = far[i] - offset;
                local[i + 1] = far[i + 1] - 0.7 * offset;
            }
            const std::string what = "figure " + std::to_string(shape) + " at " + std::to_string(offset);
            const auto near = RunFit(shape, local);
            const auto run = RunFit(shape, far);
            ASSERT_TRUE(near.solved && run.solved) << what << ": " << run.result.message;
            const double tolerance = 64 * DBL_EPSILON * offset;
            EXPECT_NEAR(run.Unknown(0) - offset, near.Unknown(0), tolerance) << what;
            EXPECT_NEAR(run.Unknown(1) - 0.7 * offset, near.Unknown(1), tolerance) << what;
            for (int j = 2; j < run.result.unknownCount; ++j)
                EXPECT_NEAR(run.Unknown(j), near.Unknown(j), j == 4 ? tolerance / 100 : tolerance) << what << " " << j;
            EXPECT_LE(run.result.iterations, near.result.iterations + 2) << what;
        }
    }
}

// Scaling the points by a power of two is exact: a figure of any size must
// fit as the same figure of size 100 does, scaled, to 1e-9 of its size.
TEST(SurveyCoordinates, FiguresOfAnySize)
{
    for (FitShape shape : {Circle, Ellipse}) {
        const std::vector<double> unit = Figure(shape, 24, 5);
        const auto reference = RunFit(shape, unit);
        ASSERT_TRUE(reference.solved);
        for (int exponent : {-60, -30, -10, 20, 40}) {
            std::vector<double> scaled = unit;
            for (double& v : scaled)
                v = std::ldexp(v, exponent);
            const auto run = RunFit(shape, scaled);
            const std::string what = "figure " + std::to_string(shape) + " scaled by 2^" + std::to_string(exponent);
            ASSERT_TRUE(run.solved) << what << ": " << run.result.message;
            for (int j = 0; j < run.result.unknownCount; ++j) {
                const bool angle = j == 4;
                const double got = angle ? run.Unknown(j) : std::ldexp(run.Unknown(j), -exponent);
                EXPECT_NEAR(got, reference.Unknown(j), angle ? 1e-9 : 1e-9 * 100) << what << " unknown " << j;
            }
        }
    }
}

TEST(SurveyCoordinates, ATinyQuarterArcIsNotLeftEarly)
{
    std::vector<double> points;
    for (int i = 0; i < 10; ++i) {
        const double phi = kPi / 2 * i / 9;
        points.push_back(1e-8 * std::cos(phi));
        points.push_back(1e-8 * std::sin(phi));
    }
    const auto run = RunFit(Circle, points);
    ASSERT_TRUE(run.solved);
    EXPECT_NEAR(run.Unknown(0), 0, 1e-17);
    EXPECT_NEAR(run.Unknown(1), 0, 1e-17);
    EXPECT_NEAR(run.Unknown(2), 1e-8, 1e-17);
    EXPECT_EQ(run.result.globalCheckPassed, 1);
}

// Gives the tests the convergence limit the last iteration was judged by.
template <class Model>
class LimitProbe : public Model {
public:
    using Model::Model;
    double Limit(std::size_t j) const { return this->ConvergenceLimit(j); }
};

template <class Model>
std::vector<double> FinalLimits(std::vector<double> points)
{
    std::ostringstream report;
    LimitProbe<Model> engine(report);
    FitData request;
    request.pointCount = std::int32_t(points.size() / 2);
    request.points = points.data();
    FitData result;
    EXPECT_TRUE(engine.Solve(request, result));
    std::vector<double> limits;
    for (int j = 0; j < result.unknownCount; ++j)
        limits.push_back(engine.Limit(std::size_t(j)));
    return limits;
}

// The reference examples, and figures of ordinary size near the origin,
// are judged by the absolute 1e-9 alone.
TEST(SurveyCoordinates, OrdinaryFiguresKeepTheAbsoluteLimit)
{
    std::vector<double> ellipse;
    for (int k = 0; k < 8; ++k) {
        const double phi = k * kPi / 4, f = k % 2 == 1 ? 1.01 : 0.99;
        const double u = f * 10 * std::cos(phi), w = f * 5 * std::sin(phi);
        ellipse.push_back(3 + u * std::cos(kPi / 6) - w * std::sin(kPi / 6));
        ellipse.push_back(2 + u * std::sin(kPi / 6) + w * std::cos(kPi / 6));
    }
    std::vector<double> wide = NoisyLine(0, 2000, 500, 9);
    for (std::size_t i = 1; i < wide.size(); i += 2)
        wide[i] -= 5712345;
    const std::vector<std::vector<double>> limits = {
        FinalLimits<BestFitLine>({0, 1, 1, 3, 2, 5, 3, 7, 4, 9}),
        FinalLimits<BestFitLine>({0, 0, 1, 0, 2, 3}),
        FinalLimits<BestFitLine>(wide),
        FinalLimits<BestFitCircle>({2, 0, 0, 2, -2, 0, 0, -2, 1.5, 1.5}),
        FinalLimits<BestFitCircle>(Figure(Circle, 1000, 2)),
        FinalLimits<BestFitEllipse>(ellipse),
        FinalLimits<BestFitEllipse>(Figure(Ellipse, 1000, 2)),
    };
    for (std::size_t c = 0; c < limits.size(); ++c)
        for (double limit : limits[c])
            EXPECT_EQ(limit, BestFit::kConvergenceLimit) << "case " << c;
}

} // namespace
