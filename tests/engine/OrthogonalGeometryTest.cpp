#include "engine/models/OrthogonalGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/FitShape.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The nearest point of the ellipse (a cos phi, b sin phi) to (u, w) by brute
// force: the best of many samples of phi, refined by golden-section search.
// Independent of the engine's Newton iteration; slow but sure.
struct Nearest {
    double distance;  // unsigned
    double u;
    double w;
};

Nearest BruteForceNearest(double a, double b, double u, double w)
{
    const auto squared = [&](double phi) {
        const double du = a * std::cos(phi) - u;
        const double dw = b * std::sin(phi) - w;
        return du * du + dw * dw;
    };
    const int samples = 20000;
    int best = 0;
    for (int k = 1; k < samples; ++k)
        if (squared(2 * kPi * k / samples) < squared(2 * kPi * best / samples))
            best = k;
    double lo = 2 * kPi * (best - 1) / samples;
    double hi = 2 * kPi * (best + 1) / samples;
    const double ratio = 0.6180339887498949;
    for (int k = 0; k < 200; ++k) {
        const double m1 = hi - ratio * (hi - lo);
        const double m2 = lo + ratio * (hi - lo);
        if (squared(m1) < squared(m2))
            hi = m2;
        else
            lo = m1;
    }
    const double phi = 0.5 * (lo + hi);
    return {std::sqrt(squared(phi)), a * std::cos(phi), b * std::sin(phi)};
}

struct FootCase {
    const char* name;
    double a, b, u, w;
};

TEST(EllipseFootPoint, AgreesWithABruteForceSearch)
{
    const FootCase cases[] = {
        {"outside, first quadrant", 10, 5, 12, 4},
        {"outside, third quadrant", 10, 5, -12, -4},
        {"inside, near the curve", 10, 5, 6, 3.5},
        {"inside, near the centre", 10, 5, 0.5, 0.2},
        {"far away", 10, 5, 900, -700},
        {"beyond the major vertex", 10, 5, 11, 0},
        {"on the major axis inside the evolute", 10, 5, 3, 0},
        {"on the major axis outside the evolute", 10, 5, 8, 0},
        {"on the minor axis inside", 10, 5, 0, 2},
        {"on the minor axis outside", 10, 5, 0, -9},
        {"just off the major axis inside", 10, 5, 3, 1e-9},
        {"near the minor vertex", 10, 5, 1e-6, 5.001},
        {"the semi-axes in the other order", 5, 10, 4, 12},
        {"a circle", 7, 7, 3, 4},
        {"a very flat ellipse", 100, 0.5, 40, 0.7},
        {"survey size", 2500, 1200, 2000, 900},
        {"tiny", 2e-8, 1e-8, 1.5e-8, 0.9e-8},
        {"on the curve", 10, 5, 10 * std::cos(0.7), 5 * std::sin(0.7)},
    };
    for (const FootCase& c : cases) {
        SCOPED_TRACE(c.name);
        double fu = 0;
        double fw = 0;
        const double d = EllipseFootPoint(c.a, c.b, c.u, c.w, fu, fw);
        const Nearest expected = BruteForceNearest(c.a, c.b, c.u, c.w);
        const double size = std::max(c.a, c.b);
        EXPECT_NEAR(std::fabs(d), expected.distance, 1e-9 * size);
        // The side: positive outside.
        const double conic = c.u * c.u / (c.a * c.a) + c.w * c.w / (c.b * c.b) - 1;
        if (std::fabs(conic) > 1e-12) {
            EXPECT_EQ(d > 0, conic > 0);
        }
        // On the curve, and as far from the point as said. (Where two points
        // are equally near, the search may find the other one.)
        EXPECT_NEAR(fu * fu / (c.a * c.a) + fw * fw / (c.b * c.b), 1, 1e-12);
        EXPECT_NEAR(std::hypot(c.u - fu, c.w - fw), std::fabs(d), 1e-9 * size);
        if (c.w != 0 && std::fabs(c.u) > 1e-3 * size) {
            EXPECT_NEAR(fu, expected.u, 1e-6 * size);
            EXPECT_NEAR(fw, expected.w, 1e-6 * size);
        }
    }
}

TEST(EllipseFootPoint, DistanceOfPointsCloseToTheCurveKeepsItsDigits)
{
    // A point 1e-12 outside a curve of size 1000 along the normal: the
    // distance must not drown in the rounding of the conic's value.
    const double a = 1000, b = 400, phi = 0.9;
    const double cu = a * std::cos(phi), cw = b * std::sin(phi);
    const double nu = cu / (a * a), nw = cw / (b * b);
    const double norm = std::hypot(nu, nw);
    for (const double offset : {1e-6, -1e-6, 1e-9}) {
        double fu = 0, fw = 0;
        const double d = EllipseFootPoint(a, b, cu + offset * nu / norm, cw + offset * nw / norm, fu, fw);
        EXPECT_NEAR(d, offset, 1e-12) << offset;
    }
}

// The design rows against central differences of the distance itself.
struct RowCase {
    const char* name;
    FitShape shape;
    std::vector<double> unknowns;
    double x, y;
};

DistanceRow Row(FitShape shape, const std::vector<double>& p, double x, double y)
{
    DistanceRow row;
    switch (shape) {
    case Line:
        // Bearing and offset about the origin.
        LineDistance(std::sin(p[0]), std::cos(p[0]), 0, 0, p[1], x, y, row);
        break;
    case Circle:
        CircleDistance(p.data(), x, y, row);
        break;
    case Ellipse:
        EllipseDistance(p.data(), std::sin(p[4]), std::cos(p[4]), x, y, row);
        break;
    }
    return row;
}

TEST(DistanceRows, DerivativesMatchCentralDifferences)
{
    const RowCase cases[] = {
        {"line above", Line, {1.1, -80}, 10, 120},
        {"line below, steep", Line, {3.0, 3}, 2, -30},
        {"line running north", Line, {0, 5}, 2, 40},
        {"circle outside", Circle, {3, -2, 10}, 15, 4},
        {"circle inside", Circle, {3, -2, 10}, 1, 1},
        {"ellipse outside", Ellipse, {3, 2, 10, 5, 0.5}, 14, 9},
        {"ellipse inside", Ellipse, {3, 2, 10, 5, 0.5}, 4, 3},
        {"ellipse, semi-axes swapped", Ellipse, {3, 2, 5, 10, 2.0}, -6, 1},
        {"ellipse with a negative semi-axis", Ellipse, {0, 0, -8, 3, 1.0}, 5, 6},
        {"ellipse at survey coordinates", Ellipse, {412345.5, 5712345.25, 40, 25, 0.3}, 412390, 5712350},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DistanceRow row = Row(c.shape, c.unknowns, c.x, c.y);
        for (std::size_t j = 0; j < c.unknowns.size(); ++j) {
            // Steps of the figure's size, not of the coordinates': at survey
            // coordinates a relative step would be metres.
            const double h = 1e-5;
            std::vector<double> plus = c.unknowns, minus = c.unknowns;
            plus[j] += h;
            minus[j] -= h;
            const double numeric = (Row(c.shape, plus, c.x, c.y).distance - Row(c.shape, minus, c.x, c.y).distance) / (2 * h);
            EXPECT_NEAR(row.derivatives[j], numeric, 1e-5 * std::max(1.0, std::fabs(numeric))) << "unknown " << j;
        }
        // The foot point is the point moved back along the normal by the
        // distance: from the foot point the distance is 0.
        EXPECT_NEAR(Row(c.shape, c.unknowns, row.footX, row.footY).distance, 0,
                    1e-9 * std::max(1.0, std::fabs(c.x) + std::fabs(c.y)));
    }
}

TEST(DistanceRows, SignsAreOutsideAndBelowPositive)
{
    EXPECT_GT(Row(Circle, {0, 0, 1}, 2, 0).distance, 0);
    EXPECT_LT(Row(Circle, {0, 0, 1}, 0.5, 0).distance, 0);
    EXPECT_GT(Row(Ellipse, {0, 0, 2, 1, 0}, 0, 1.5).distance, 0);
    EXPECT_LT(Row(Ellipse, {0, 0, 2, 1, 0}, 1, 0).distance, 0);
    // y = x (bearing pi/4): the point (0, 1) lies above, at distance
    // 1/sqrt(2); y = -x (3 pi/4) the same.
    const double quarter = 0.7853981633974483;
    EXPECT_NEAR(Row(Line, {quarter, 0}, 0, 1).distance, -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(Row(Line, {quarter, 0}, 1, 0).distance, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(Row(Line, {3 * quarter, 0}, 0, 1).distance, -std::sqrt(0.5), 1e-15);
    // A line running north: east of it is positive.
    EXPECT_NEAR(Row(Line, {0, 0}, 2, 7).distance, 2, 1e-15);
}

TEST(DistanceRows, LineDistanceAtSurveyCoordinatesDoesNotJitter)
{
    // Points exactly on y = 0.25 x + 5000000 near x = 412345: the distances
    // from the reference point on the line come out as zeros to the
    // rounding of the few metres between, where distances formed from the
    // coordinates themselves would scatter by the rounding of 5e6 (1e-9).
    const double m = 0.25, c = 5000000;
    const double x0 = 412345, y0 = m * x0 + c;
    const double bearing = std::atan2(1.0, m);
    for (int k = 0; k < 20; ++k) {
        const double x = x0 + 0.125 * k;
        DistanceRow row;
        LineDistance(std::sin(bearing), std::cos(bearing), x0, y0, 0, x, m * x + c, row);
        EXPECT_NEAR(row.distance, 0, 1e-14) << k;
    }
}

// --- start values -----------------------------------------------------------------

std::vector<double> EllipsePoints(double xc, double yc, double a, double b, double t, double from, double to,
                                  int count, double noise = 0, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> error(0, 1);
    std::vector<double> points;
    for (int k = 0; k < count; ++k) {
        const double phi = from + (to - from) * k / (count - 1);
        const double u = a * std::cos(phi), w = b * std::sin(phi);
        points.push_back(xc + u * std::cos(t) - w * std::sin(t) + noise * error(random));
        points.push_back(yc + u * std::sin(t) + w * std::cos(t) + noise * error(random));
    }
    return points;
}

TEST(StartValues, ExactPointsGiveTheirFigure)
{
    struct Case {
        const char* name;
        double xc, yc, a, b, t, from, to;
    };
    const Case ellipses[] = {
        {"full, rotated", 3, 2, 10, 5, 0.5, 0, 2 * kPi * 0.95},
        {"120 degree arc", -4, 7, 30, 12, 1.1, 0.2, 0.2 + 2 * kPi / 3},
        {"survey coordinates", 412345.678, 5712345.01, 45, 20, 2.5, 0, 2 * kPi * 0.9},
        {"tiny", 1e-6, -2e-6, 3e-8, 1e-8, 0.3, 0, 2 * kPi * 0.9},
    };
    for (const Case& c : ellipses) {
        SCOPED_TRACE(c.name);
        const auto points = EllipsePoints(c.xc, c.yc, c.a, c.b, c.t, c.from, c.to, 12);
        const StartValues start = DirectEllipse(points.data(), points.size() / 2);
        ASSERT_TRUE(start.found) << start.reason;
        const double tol = 1e-6 * c.a;
        EXPECT_NEAR(start.unknowns[0], c.xc, tol);
        EXPECT_NEAR(start.unknowns[1], c.yc, tol);
        EXPECT_NEAR(start.unknowns[2], c.a, tol);
        EXPECT_NEAR(start.unknowns[3], c.b, tol);
        // The axis direction, modulo a half turn.
        EXPECT_NEAR(std::sin(start.unknowns[4] - c.t), 0, 1e-6);
        EXPECT_GT(std::cos(2 * (start.unknowns[4] - c.t)), 0);

        const StartValues circle = AlgebraicCircle(points.data(), points.size() / 2);
        EXPECT_TRUE(circle.found) << circle.reason;
    }

    const auto arc = EllipsePoints(412345.678, 5712345.01, 250, 250, 0, 0.3, 0.3 + kPi / 2, 7);
    const StartValues circle = AlgebraicCircle(arc.data(), arc.size() / 2);
    ASSERT_TRUE(circle.found);
    EXPECT_NEAR(circle.unknowns[0], 412345.678, 1e-7);
    EXPECT_NEAR(circle.unknowns[1], 5712345.01, 1e-7);
    EXPECT_NEAR(circle.unknowns[2], 250, 1e-7);

    std::vector<double> line;
    for (int k = 0; k < 6; ++k) {
        const double x = 412345.678 + 3.5 * k;
        line.push_back(x);
        line.push_back(-0.75 * x + 5712345.01);
    }
    const StartValues tls = TotalLeastSquaresLine(line.data(), line.size() / 2);
    ASSERT_TRUE(tls.found);
    // The bearing of the direction (1, -0.75), through the centroid.
    EXPECT_NEAR(tls.unknowns[0], std::atan2(1.0, -0.75), 1e-12);
    EXPECT_EQ(tls.unknowns[1], 0);
    EXPECT_NEAR(tls.centroidY, -0.75 * tls.centroidX + 5712345.01, 1e-6);
}

TEST(StartValues, TheLineIsTheOrthogonalRegression)
{
    // Points symmetric about y = x but far more spread along it: ordinary
    // regression of y on x would give a gradient below 1.
    const std::vector<double> points = {0, 0, 1, 0.2, 0.2, 1, 1, 1, 2, 2, 3, 2.8, 2.8, 3, 3, 3};
    const StartValues start = TotalLeastSquaresLine(points.data(), points.size() / 2);
    ASSERT_TRUE(start.found);
    // Gradient 1: the bearing pi/4, through the centroid (1.625, 1.625).
    EXPECT_NEAR(start.unknowns[0], 0.7853981633974483, 1e-12);
    EXPECT_NEAR(start.centroidX, 1.625, 1e-15);
    EXPECT_NEAR(start.centroidY, 1.625, 1e-15);
}

TEST(StartValues, PointsThatDetermineNoFigureSaySo)
{
    const std::vector<double> collinear = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    const std::vector<double> coincident = {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3};
    const std::vector<double> square = {1, 1, -1, 1, -1, -1, 1, -1};
    const std::vector<double> vertical = {5, 0, 5, 1, 5, 3, 5, 7};
    // Six points on a hyperbola x y = 1 (both branches): the ellipse
    // constraint leaves no real ellipse near them.
    struct Case {
        const char* name;
        StartValues (*fit)(const double*, std::size_t);
        const std::vector<double>* points;
        FitStatus status;
        const char* reason;
    };
    const Case cases[] = {
        {"circle on a line", AlgebraicCircle, &collinear, FitStatus::NoFigure,
         "The points lie on a straight line: they determine no circle."},
        {"ellipse on a line", DirectEllipse, &collinear, FitStatus::NoFigure,
         "The points lie on a straight line: they determine no ellipse."},
        {"circle on one point", AlgebraicCircle, &coincident, FitStatus::NoFigure,
         "All points coincide: they determine no figure."},
        {"ellipse on one point", DirectEllipse, &coincident, FitStatus::NoFigure,
         "All points coincide: they determine no figure."},
        {"line on one point", TotalLeastSquaresLine, &coincident, FitStatus::NoFigure,
         "All points coincide: they determine no figure."},
        {"line through a square", TotalLeastSquaresLine, &square, FitStatus::NoFigure,
         "The points spread equally in every direction: no straight line fits them best."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartValues start = c.fit(c.points->data(), c.points->size() / 2);
        EXPECT_FALSE(start.found);
        EXPECT_EQ(start.status, c.status);
        EXPECT_EQ(start.reason, c.reason);
    }
    // A vertical line has a start like any other: bearing 0, north.
    const StartValues north = TotalLeastSquaresLine(vertical.data(), vertical.size() / 2);
    ASSERT_TRUE(north.found);
    EXPECT_EQ(north.unknowns[0], 0);
    EXPECT_EQ(north.centroidX, 5);
}

TEST(StartValues, BearingsAreReducedToHalfATurn)
{
    const double pi = kBearingTurn;
    struct Case {
        double bearing;
        double reduced;
        bool reversed;
    };
    const Case cases[] = {
        {0, 0, false},     {1, 1, false},          {pi, 0, true},        {-0.5, pi - 0.5, true},
        {pi + 1, 1, true}, {2 * pi + 1, 1, false}, {-2 * pi + 1, 1, false}, {-1e-300, 0, false},
    };
    for (const Case& c : cases) {
        bool reversed = !c.reversed;
        const double reduced = ReduceBearing(c.bearing, reversed);
        EXPECT_NEAR(reduced, c.reduced, 1e-15) << c.bearing;
        EXPECT_GE(reduced, 0) << c.bearing;
        EXPECT_LT(reduced, pi) << c.bearing;
        EXPECT_EQ(reversed, c.reversed) << c.bearing;
    }
}

TEST(StartValues, TheDirectFitGivesAnEllipseForAnyScatter)
{
    // Noisy points on a short arc, where a general conic fit may well be a
    // hyperbola: the direct fit's constraint keeps it an ellipse.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const auto points = EllipsePoints(0, 0, 50, 20, 0.4, 0, 0.8, 15, 0.5, seed);
        const StartValues start = DirectEllipse(points.data(), points.size() / 2);
        ASSERT_TRUE(start.found) << seed << ": " << start.reason;
        EXPECT_GT(start.unknowns[2], 0);
        EXPECT_GT(start.unknowns[3], 0);
    }
}

} // namespace
