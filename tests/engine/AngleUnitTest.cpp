// Angle units and the ellipse's rotation reduced to half a turn: the
// conversions against the closed forms 180/pi and 200/pi, and the same
// ellipse's rotation from both methods, which the adjustment leaves a half
// turn apart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/AngleUnit.h"
#include "engine/Fit.h"

namespace {

constexpr double kPi = 3.141592653589793;

TEST(AngleUnit, ConvertsRadiansByTheHalfTurn)
{
    struct Case {
        double radians;
        double degrees;
        double gon;
    };
    // A full, a half and a quarter turn, a sixth, a radian, small and
    // negative angles: degrees = rad * 180 / pi, gon = rad * 200 / pi.
    const Case cases[] = {
        {2 * kPi, 360, 400},      {kPi, 180, 200},   {kPi / 2, 90, 100},
        {kPi / 6, 30, 200.0 / 6}, {1, 57.29577951308232, 63.66197723675813},
        {-kPi / 4, -45, -50},     {1e-9, 5.729577951308232e-8, 6.366197723675813e-8},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radians);
        EXPECT_EQ(FromRadians(c.radians, AngleUnit::Radians), c.radians);
        EXPECT_NEAR(FromRadians(c.radians, AngleUnit::Degrees), c.degrees, 1e-13 * std::max(1.0, std::fabs(c.degrees)));
        EXPECT_NEAR(FromRadians(c.radians, AngleUnit::Gon), c.gon, 1e-13 * std::max(1.0, std::fabs(c.gon)));
    }
    EXPECT_EQ(HalfTurn(AngleUnit::Radians), kPi);
    EXPECT_EQ(HalfTurn(AngleUnit::Degrees), 180);
    EXPECT_EQ(HalfTurn(AngleUnit::Gon), 200);
    EXPECT_TRUE(std::isnan(FromRadians(std::nan(""), AngleUnit::Degrees)));
}

TEST(AngleUnit, KeysReadBackInAnyCaseAndNothingElse)
{
    for (const AngleUnit unit : {AngleUnit::Radians, AngleUnit::Degrees, AngleUnit::Gon})
        EXPECT_EQ(AngleUnitFromKey(AngleUnitKey(unit)), unit);
    EXPECT_EQ(AngleUnitFromKey("DEG"), AngleUnit::Degrees);
    EXPECT_EQ(AngleUnitFromKey("Gon"), AngleUnit::Gon);
    for (const char* other : {"", "degrees", "ra", "grad", "rad "})
        EXPECT_FALSE(AngleUnitFromKey(other).has_value()) << other;
    EXPECT_EQ(std::string(AngleUnitSymbol(AngleUnit::Degrees)), "°");
}

TEST(AngleUnit, RotationsComeIntoHalfATurn)
{
    struct Case {
        double radians;
        double reduced;
    };
    const Case cases[] = {
        {0, 0},
        {-0.0, 0},
        {1.2, 1.2},
        {kPi, 0},
        {2 * kPi, 0},
        // The condition ellipse's full turn of 11 decimals, and what
        // rounding leaves just short of a half or a full turn.
        {6.28318530718, 6.28318530718 - 2 * kPi},
        {kPi - 1e-11, 0},
        {2 * kPi - 1e-11, 0},
        {kPi + 0.3, 0.3},
        {-0.3, kPi - 0.3},
        {5.98318530718, 5.98318530718 - kPi},
        {7 * kPi + 0.5, 0.5},
        // Beyond the tolerance a value just short of a half turn stays.
        {kPi - 1e-6, kPi - 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radians);
        const double reduced = HalfTurnRotation(c.radians);
        EXPECT_NEAR(reduced, c.reduced, 1e-12);
        EXPECT_GE(reduced, 0);
        EXPECT_LT(reduced, kPi);
        EXPECT_FALSE(std::signbit(reduced));
    }
    EXPECT_TRUE(std::isnan(HalfTurnRotation(std::nan(""))));
}

// count points of the ellipse (xc, yc, a, b, theta) at even steps of the
// parameter, starting at `start`: no noise, so both methods find it.
std::vector<double> EllipsePoints(double theta, int count, double start)
{
    const double xc = 3;
    const double yc = -2;
    const double a = 10;
    const double b = 5;
    std::vector<double> points;
    for (int i = 0; i < count; ++i) {
        const double t = start + 2 * kPi * i / count;
        const double u = a * std::cos(t);
        const double v = b * std::sin(t);
        points.push_back(xc + u * std::cos(theta) - v * std::sin(theta));
        points.push_back(yc + u * std::sin(theta) + v * std::cos(theta));
    }
    return points;
}

TEST(AngleUnit, TheSameEllipseHasTheSameReducedRotationFromBothMethods)
{
    // The rotations a half turn leaves alike: what each method gives may
    // differ by a half turn (or a full one), the reduced ones agree with
    // the rotation the points were made with, brought into [0, pi) here.
    const double rotations[] = {0, 0.3, 1.2, kPi / 2, 2.5, kPi - 0.1, kPi, 4.0, 5.9};
    bool apart = false;
    for (const double theta : rotations) {
        for (const double start : {0.1, 0.7}) {
            SCOPED_TRACE(std::to_string(theta) + " from " + std::to_string(start));
            const std::vector<double> points = EllipsePoints(theta, 16, start);
            FitSettings orthogonal;
            orthogonal.method = FitMethod::Orthogonal;
            const FitResult byCondition = Fit(points, Ellipse, 1, FitSettings());
            const FitResult byDistances = Fit(points, Ellipse, 1, orthogonal);
            ASSERT_TRUE(byCondition.Solved());
            ASSERT_TRUE(byDistances.Solved());
            const double condition = byCondition.Solution()[4];
            const double distances = byDistances.Solution()[4];
            apart = apart || std::fabs(condition - distances) > 1;
            double expected = std::fmod(theta, kPi);
            if (expected > kPi - 1e-9)
                expected = 0;
            EXPECT_NEAR(HalfTurnRotation(condition), expected, 1e-8);
            EXPECT_NEAR(HalfTurnRotation(distances), expected, 1e-8);
        }
    }
    // The cases include what a user sees as two rotations.
    EXPECT_TRUE(apart);
}

} // namespace
