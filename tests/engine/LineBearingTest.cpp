// A line in any direction: the orthogonal line adjusted as a bearing and an
// offset, every line's bearing, point and precision, and the condition
// method's warning for a steep line. The numbers are checked against closed
// forms computed here in long double: the total-least-squares line from the
// eigenvectors of the 2 x 2 scatter matrix, and simple regression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Fit.h"
#include "engine/models/BestFitOrthogonalLine.h"

namespace {

using Real = long double;

constexpr double kPi = 3.141592653589793;

FitSettings Method(FitMethod method)
{
    FitSettings settings;
    settings.method = method;
    return settings;
}

// count points along the bearing b (radians clockwise from north) through
// (x0, y0), `step` apart, each moved across the line by a fixed pattern of
// up to `noise`.
std::vector<double> LineAlong(double x0, double y0, double bearing, int count, double step, double noise)
{
    std::vector<double> points;
    const double ux = std::sin(bearing), uy = std::cos(bearing);
    for (int k = 0; k < count; ++k) {
        const double t = step * (k - 0.5 * (count - 1));
        const double across = noise * (((k * 7) % 5) - 2) / 2.0;
        points.push_back(x0 + t * ux + across * uy);
        points.push_back(y0 + t * uy - across * ux);
    }
    return points;
}

// The points turned clockwise by `angle` about (px, py).
std::vector<double> Rotated(const std::vector<double>& points, double angle, double px, double py)
{
    std::vector<double> turned(points.size());
    const Real c = std::cos(Real(angle)), s = std::sin(Real(angle));
    for (std::size_t i = 0; i < points.size(); i += 2) {
        const Real dx = Real(points[i]) - px, dy = Real(points[i + 1]) - py;
        turned[i] = double(px + c * dx + s * dy);
        turned[i + 1] = double(py - s * dx + c * dy);
    }
    return turned;
}

double Spread(const std::vector<double>& points)
{
    double minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (std::size_t i = 0; i < points.size(); i += 2) {
        minX = std::min(minX, points[i]);
        maxX = std::max(maxX, points[i]);
        minY = std::min(minY, points[i + 1]);
        maxY = std::max(maxY, points[i + 1]);
    }
    return std::max(maxX - minX, maxY - minY);
}

// The difference of two bearings, as lines: in (-pi/2, pi/2].
double BearingDifference(double a, double b)
{
    return std::remainder(a - b, kPi);
}

// The total-least-squares line in closed form: the centroid, the
// eigenvectors of the scatter matrix, s0 from the smaller eigenvalue and
// the bearing's standard deviation s0 / sqrt(sum t_i^2) with t_i the
// points' positions along the line (the larger eigenvalue).
struct ClosedForm {
    double bearing;
    double cx, cy;
    double s0;
    double bearingStdDev;
    double offsetStdDev;
};

ClosedForm TotalLeastSquares(const std::vector<double>& points)
{
    const std::size_t n = points.size() / 2;
    Real cx = 0, cy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cx += points[2 * i];
        cy += points[2 * i + 1];
    }
    cx /= n;
    cy /= n;
    Real sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Real dx = points[2 * i] - cx, dy = points[2 * i + 1] - cy;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    const Real root = std::sqrt((sxx - syy) * (sxx - syy) + 4 * sxy * sxy);
    const Real largest = (sxx + syy + root) / 2, smallest = (sxx + syy - root) / 2;
    // The eigenvector of the larger eigenvalue: (S - smallest I) has it as
    // its columns' direction; take the longer column.
    Real vx = sxx - smallest, vy = sxy;
    if (std::fabs(syy - smallest) > std::fabs(vx)) {
        vx = sxy;
        vy = syy - smallest;
    }
    double bearing = double(std::atan2(vx, vy));
    if (bearing < 0)
        bearing += kPi;
    const Real s0 = std::sqrt(smallest / (n - 2));
    return {bearing, double(cx), double(cy), double(s0), double(s0 / std::sqrt(largest)), double(s0 / std::sqrt(Real(n)))};
}

// 20 points at x = 412345.678 within 2 mm, y from 0 to 100.
std::vector<double> NorthSouthLine()
{
    std::vector<double> points;
    for (int k = 0; k < 20; ++k) {
        points.push_back(412345.678 + 0.002 * (((k * 7) % 5) - 2) / 2.0);
        points.push_back(100.0 * k / 19);
    }
    return points;
}

TEST(LineBearing, TurningThePointsTurnsTheBearingAndKeepsTheResiduals)
{
    struct DataSet {
        const char* name;
        std::vector<double> points;
    };
    const DataSet sets[] = {
        {"gradient 0.5", LineAlong(5, 6, 1.1, 12, 1, 0.03)},
        {"survey coordinates", LineAlong(412345.678, 5712345.01, 0.3, 25, 0.7, 0.02)},
        {"east-west", LineAlong(-20, 3, kPi / 2, 15, 2, 0.1)},
    };
    const double degrees[] = {0, 45, 89.999, 90, 135};
    for (const DataSet& set : sets) {
        SCOPED_TRACE(set.name);
        const FitResult original = Fit(set.points, Line, 1, Method(FitMethod::Orthogonal));
        ASSERT_TRUE(original.Solved());
        ASSERT_TRUE(original.BearingOfLine());
        const double spread = Spread(set.points);
        const double pivots[][2] = {{0, 0}, {set.points[0], set.points[1]}, {-1000, 250}};
        for (const auto& pivot : pivots) {
            for (const double angle : degrees) {
                SCOPED_TRACE(testing::Message() << angle << " degrees about (" << pivot[0] << ", " << pivot[1] << ")");
                const double turn = angle * kPi / 180;
                const FitResult turned =
                    Fit(Rotated(set.points, turn, pivot[0], pivot[1]), Line, 1, Method(FitMethod::Orthogonal));
                ASSERT_TRUE(turned.Solved()) << turned.Message();
                ASSERT_TRUE(turned.BearingOfLine());
                const double bearing = turned.BearingOfLine()->bearing;
                EXPECT_GE(bearing, 0);
                EXPECT_LT(bearing, kPi);
                EXPECT_NEAR(BearingDifference(bearing, original.BearingOfLine()->bearing + turn), 0, 1e-9);
                EXPECT_NEAR(turned.BearingOfLine()->bearingStdDev, original.BearingOfLine()->bearingStdDev,
                            1e-6 * original.BearingOfLine()->bearingStdDev);
                // The side a residual counts as positive turns with the
                // line, and changes when its bearing passes north.
                const std::vector<double>& before = original.Residuals();
                const std::vector<double>& after = turned.Residuals();
                ASSERT_EQ(after.size(), before.size());
                double dot = 0;
                for (std::size_t i = 0; i < before.size(); ++i)
                    dot += before[i] * after[i];
                const double side = dot < 0 ? -1 : 1;
                for (std::size_t i = 0; i < before.size(); ++i)
                    EXPECT_NEAR(after[i], side * before[i], 1e-9 * spread) << i;
            }
        }
    }
}

TEST(LineBearing, ANorthSouthLineConvergesWithTheClosedFormPrecision)
{
    const std::vector<double> points = NorthSouthLine();
    const ClosedForm expected = TotalLeastSquares(points);
    const FitResult result = Fit(points, Line, 1, Method(FitMethod::Orthogonal));
    ASSERT_TRUE(result.Solved()) << result.Message();
    ASSERT_TRUE(result.BearingOfLine());
    const LineBearing& line = *result.BearingOfLine();

    EXPECT_LT(std::min(line.bearing, kPi - line.bearing), 1e-4);
    EXPECT_NEAR(BearingDifference(line.bearing, expected.bearing), 0, 1e-12);
    EXPECT_NEAR(result.StdDev(), expected.s0, 1e-9 * expected.s0);
    EXPECT_NEAR(line.bearingStdDev, expected.bearingStdDev, 1e-6 * expected.bearingStdDev);
    EXPECT_NEAR(line.offsetStdDev, expected.offsetStdDev, 1e-6 * expected.offsetStdDev);
    // A priori from sigma = 1: the same cofactors without s0.
    EXPECT_NEAR(line.bearingStdDevApriori, expected.bearingStdDev / expected.s0, 1e-6 * line.bearingStdDevApriori);
    EXPECT_NEAR(line.offsetStdDevApriori, expected.offsetStdDev / expected.s0, 1e-6 * line.offsetStdDevApriori);
    // The centroid lies on the total-least-squares line: it is its own foot.
    EXPECT_NEAR(line.pointX, expected.cx, 1e-9);
    EXPECT_NEAR(line.pointY, expected.cy, 1e-9);
    // The gradient, steep as it is, is the bearing's cotangent.
    ASSERT_EQ(result.Solution().size(), 2u);
    EXPECT_NEAR(result.Solution()[0], 1 / std::tan(expected.bearing), 1e-6 * std::fabs(result.Solution()[0]));
    // No warning: the orthogonal method has nothing to qualify here.
    EXPECT_TRUE(result.Warnings().empty());
}

TEST(LineBearing, ALineWithinRoundingOfNorthHasNoGradientOrIntercept)
{
    // Exactly north-south, and 1e-13 off it: the bearing, point and
    // precision are there; the gradient and the intercept are not numbers,
    // and the report says "undefined" for them.
    for (const double off : {0.0, 1e-13}) {
        SCOPED_TRACE(off);
        // Moved across the line symmetrically about its middle, so that the
        // best line is the one given.
        std::vector<double> points;
        for (int k = 0; k < 10; ++k) {
            const double t = k - 4.5;
            const double across = std::fabs(t) < 2 ? 0.01 : -0.01;
            points.push_back(5 + t * std::sin(off) + across * std::cos(off));
            points.push_back(7 + t * std::cos(off) - across * std::sin(off));
        }
        for (const int verbosity : {0, 1}) {
            const FitResult result = Fit(points, Line, verbosity, Method(FitMethod::Orthogonal));
            ASSERT_TRUE(result.Solved()) << result.Message();
            ASSERT_TRUE(result.BearingOfLine());
            EXPECT_LT(std::min(result.BearingOfLine()->bearing, kPi - result.BearingOfLine()->bearing), 1e-12);
            EXPECT_NEAR(result.BearingOfLine()->pointX, 4.998, 1e-9);
            EXPECT_GT(result.BearingOfLine()->bearingStdDev, 0);
            for (std::size_t j = 0; j < 2; ++j) {
                EXPECT_TRUE(std::isnan(result.Solution()[j])) << j;
                EXPECT_TRUE(std::isnan(result.StdDevs()[j])) << j;
            }
            EXPECT_NE(result.Report().find(verbosity == 0 ? "undefined\nundefined\n"
                                                          : "Adj. line gradient                 undefined\n"),
                      std::string::npos)
                << result.Report();
        }
    }
}

TEST(LineBearing, TheConditionLineGivesItsBearingAndPrecisionByRegression)
{
    // Simple regression of y on x: the line passes through the centroid,
    // s(m)^2 = s0^2 / Sxx, and the line's vertical position there has the
    // variance s0^2 / n; across the line, times cos = 1 / sqrt(1 + m^2).
    const std::vector<double> points = LineAlong(412345.678, 5712345.01, 1.0, 25, 0.7, 0.02);
    const std::size_t n = points.size() / 2;
    Real cx = 0, cy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cx += points[2 * i];
        cy += points[2 * i + 1];
    }
    cx /= n;
    cy /= n;
    Real sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (points[2 * i] - cx) * (points[2 * i] - cx);
        sxy += (points[2 * i] - cx) * (points[2 * i + 1] - cy);
    }
    const Real m = sxy / sxx;
    Real omega = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Real v = points[2 * i + 1] - cy - m * (points[2 * i] - cx);
        omega += v * v;
    }
    const Real s0 = std::sqrt(omega / (n - 2));

    FitSettings settings = Method(FitMethod::Condition);
    settings.aprioriSigma = 0.5;
    const FitResult result = Fit(points, Line, 1, settings);
    ASSERT_TRUE(result.Solved());
    ASSERT_TRUE(result.BearingOfLine());
    const LineBearing& line = *result.BearingOfLine();
    EXPECT_NEAR(line.bearing, double(std::atan2(Real(1), m)), 1e-10);
    EXPECT_NEAR(line.pointX, double(cx), 1e-6);
    EXPECT_NEAR(line.pointY, double(cy), 1e-6);
    const Real norm2 = 1 + m * m;
    const double bearingStdDev = double(s0 / std::sqrt(sxx) / norm2);
    const double offsetStdDev = double(s0 / std::sqrt(Real(n)) / std::sqrt(norm2));
    EXPECT_NEAR(line.bearingStdDev, bearingStdDev, 1e-6 * bearingStdDev);
    EXPECT_NEAR(line.offsetStdDev, offsetStdDev, 1e-6 * offsetStdDev);
    EXPECT_NEAR(line.bearingStdDevApriori, 0.5 * bearingStdDev / double(s0), 1e-6 * bearingStdDev);
    EXPECT_NEAR(line.offsetStdDevApriori, 0.5 * offsetStdDev / double(s0), 1e-6 * offsetStdDev);
    // The condition report is as it always was: no line block.
    EXPECT_EQ(result.Report().find("bearing"), std::string::npos);
}

TEST(LineBearing, TheConditionMethodWarnsOfASteepLine)
{
    struct Case {
        const char* name;
        std::vector<double> points;
        bool warns;
    };
    // Bearings from north: 60 degrees is a gradient of tan 30 degrees, 30
    // one of tan 60; 6 degrees is 9.5, 5 degrees 11.4.
    const Case cases[] = {
        {"30 degrees from the x-axis", LineAlong(10, 20, 60 * kPi / 180, 20, 1, 0.01), false},
        {"60 degrees from the x-axis", LineAlong(10, 20, 30 * kPi / 180, 20, 1, 0.01), false},
        {"gradient -9.5", LineAlong(10, 20, kPi - 6 * kPi / 180, 20, 1, 0.01), false},
        {"gradient 11.4", LineAlong(10, 20, 5 * kPi / 180, 20, 1, 0.01), true},
        {"gradient -11.4", LineAlong(10, 20, kPi - 5 * kPi / 180, 20, 1, 0.01), true},
        {"north-south at survey coordinates", NorthSouthLine(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FitResult condition = Fit(c.points, Line, 1, Method(FitMethod::Condition));
        ASSERT_TRUE(condition.Solved());
        const std::vector<FitWarning>& warnings = condition.Warnings();
        ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_EQ(warnings[0].code, "steep_line");
            EXPECT_NE(warnings[0].message.find("orthogonal method"), std::string::npos);
            // Only in the result: the condition report stays as it was.
            EXPECT_EQ(condition.Report().find(warnings[0].message), std::string::npos);
        }
        // The orthogonal method needs no such warning.
        EXPECT_TRUE(Fit(c.points, Line, 1, Method(FitMethod::Orthogonal)).Warnings().empty());
    }
}

TEST(LineBearing, TheRowsAreTheDerivativesOfTheDistanceForAnyBearing)
{
    // The model's design row against central differences of its own
    // distance, also for bearings outside [0, pi), which the iteration may
    // reach on the way across north and which turn the normal round (the
    // distance changes its sign there: the differences stay on one side).
    std::ostringstream report;
    const BestFitOrthogonalLine model(report);
    struct Case {
        double bearing, offset, x, y;
    };
    const Case cases[] = {
        {1.1, 0.5, 3, -2},        {1e-3, 2, 7, 4},  {-1e-3, 2, 7, 4},
        {kPi - 1e-3, -1, -5, 6}, {kPi + 0.2, -1, -5, 6}, {-2.5, 0.25, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bearing << ", " << c.offset);
        Matrix unknowns(2, 1);
        unknowns(0, 0) = c.bearing;
        unknowns(1, 0) = c.offset;
        EquationRow<2> row;
        model.Row(model.MakeFrame(unknowns), 0, c.x, c.y, row);
        EXPECT_EQ(row.l, -model.MisclosureAt(model.MakeFrame(unknowns), c.x, c.y));
        // Half a turn on with the offset negated is the same line.
        Matrix same(2, 1);
        same(0, 0) = c.bearing + kPi;
        same(1, 0) = -c.offset;
        EXPECT_NEAR(std::fabs(model.MisclosureAt(model.MakeFrame(same), c.x, c.y)), std::fabs(row.l), 1e-12);
        for (std::size_t j = 0; j < 2; ++j) {
            const double h = 1e-6;
            Matrix plus = unknowns, minus = unknowns;
            plus(j, 0) += h;
            minus(j, 0) -= h;
            const double numeric = (model.MisclosureAt(model.MakeFrame(plus), c.x, c.y) -
                                    model.MisclosureAt(model.MakeFrame(minus), c.x, c.y)) / (2 * h);
            EXPECT_NEAR(row.a[j], numeric, 1e-6) << "unknown " << j;
        }
    }
}

TEST(LineBearing, OnlyALineHasABearing)
{
    const std::vector<double> circle = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
    for (const FitMethod method : {FitMethod::Condition, FitMethod::Orthogonal}) {
        EXPECT_FALSE(Fit(circle, Circle, 1, Method(method)).BearingOfLine());
        EXPECT_TRUE(Fit(circle, Line, 1, Method(method)).BearingOfLine());
        // No line on failure.
        EXPECT_FALSE(Fit({1, 1, -1, 1, -1, -1, 1, -1}, Line, 1, Method(FitMethod::Orthogonal)).BearingOfLine());
    }
}

} // namespace
