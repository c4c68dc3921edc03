// Held values and tests of design values: the held fits of the
// Gander-Golub-Strebel circle and of an ellipse against published values
// and independent minimisations written here, the tests of a design value
// against their definitions, and the settings that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "engine/DesignTests.h"
#include "engine/Fit.h"
#include "engine/FitObserver.h"
#include "engine/FitResult.h"

namespace {

// Gander, Golub and Strebel's circle points.
const std::vector<double> kCircle = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
// Their points and two more, for an ellipse.
const std::vector<double> kEllipse = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7, 6, 2, 8, 4};

FitSettings Orthogonal()
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    return settings;
}

FitSettings Holding(FitShape shape, std::vector<std::pair<int, double>> held)
{
    FitSettings settings = Orthogonal();
    for (const auto& [j, value] : held)
        settings.designValues[shape].held[std::size_t(j)] = value;
    return settings;
}

// --- independent minimisations ----------------------------------------------------------

// Sum of squared orthogonal distances from the circle (xc, yc, r).
double CircleOmega(const std::vector<double>& points, double xc, double yc, double r)
{
    double omega = 0;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const double d = std::hypot(points[i] - xc, points[i + 1] - yc) - r;
        omega += d * d;
    }
    return omega;
}

// A compass search: each coordinate stepped both ways, the step halved
// when none lowers f, until it is below 1e-11. Slow, but it needs nothing
// but values of f.
std::vector<double> CompassMinimum(const std::function<double(const std::vector<double>&)>& f,
                                   std::vector<double> x, double step)
{
    double best = f(x);
    while (step > 1e-11) {
        bool moved = false;
        for (std::size_t k = 0; k < x.size(); ++k) {
            for (const double sign : {1.0, -1.0}) {
                std::vector<double> trial = x;
                trial[k] += sign * step;
                const double value = f(trial);
                if (value < best) {
                    best = value;
                    x = trial;
                    moved = true;
                }
            }
        }
        if (!moved)
            step /= 2;
    }
    return x;
}

// --- the held circle --------------------------------------------------------------------

TEST(HeldValues, TheCircleWithItsRadiusHeldMatchesThePublishedAndABruteForceMinimum)
{
    const FitResult result = Fit(kCircle, Circle, 1, Holding(Circle, {{2, 4}}));
    ASSERT_TRUE(result.Solved()) << result.Report();
    EXPECT_EQ(result.Solution()[2], 4);
    EXPECT_NEAR(result.Solution()[0], 4.845432, 1e-6);
    EXPECT_NEAR(result.Solution()[1], 3.891350, 1e-6);
    EXPECT_EQ(result.DegreesOfFreedom(), 4);
    EXPECT_NEAR(result.Variance() * 4, 1.400694, 1e-6);
    EXPECT_NEAR(result.StdDev(), 0.591755, 1e-6);
    EXPECT_NEAR(result.StdDevs()[0], 0.3643, 5e-5);
    EXPECT_NEAR(result.StdDevs()[1], 0.3374, 5e-5);
    EXPECT_EQ(result.StdDevs()[2], 0);
    EXPECT_EQ(result.GlobalModelTest().degreesOfFreedom, 4);

    // The centre that minimises the sum of squared distances from a circle of
    // radius 4, found without the engine.
    const std::vector<double> centre = CompassMinimum(
        [](const std::vector<double>& c) { return CircleOmega(kCircle, c[0], c[1], 4); }, {4, 4}, 1);
    EXPECT_NEAR(result.Solution()[0], centre[0], 1e-7);
    EXPECT_NEAR(result.Solution()[1], centre[1], 1e-7);
    EXPECT_NEAR(result.Variance() * 4, CircleOmega(kCircle, centre[0], centre[1], 4), 1e-10);

    // The standard deviations of the two free unknowns from their own 2 x 2
    // normal matrix: the distances' derivatives with respect to the centre.
    double n00 = 0, n01 = 0, n11 = 0;
    for (std::size_t i = 0; i < kCircle.size(); i += 2) {
        const double dx = kCircle[i] - centre[0];
        const double dy = kCircle[i + 1] - centre[1];
        const double d = std::hypot(dx, dy);
        n00 += dx * dx / (d * d);
        n01 += dx * dy / (d * d);
        n11 += dy * dy / (d * d);
    }
    const double det = n00 * n11 - n01 * n01;
    const double s0 = std::sqrt(CircleOmega(kCircle, centre[0], centre[1], 4) / 4);
    EXPECT_NEAR(result.StdDevs()[0], s0 * std::sqrt(n11 / det), 1e-6);
    EXPECT_NEAR(result.StdDevs()[1], s0 * std::sqrt(n00 / det), 1e-6);

    // A held unknown is correlated with nothing, and is not what the check
    // of the evaluated unknowns looks at.
    EXPECT_EQ(result.Correlations()[0 * 3 + 2], 0);
    EXPECT_EQ(result.Correlations()[2 * 3 + 1], 0);
    EXPECT_TRUE(result.UnknownsCheckPassed());
    EXPECT_TRUE(result.GlobalCheckPassed());

    // The redundancy numbers add up to the degrees of freedom, n - u + 1.
    const std::vector<double>& redundancy = result.Redundancy();
    EXPECT_NEAR(std::accumulate(redundancy.begin(), redundancy.end(), 0.0), 4, 1e-9);
}

TEST(HeldValues, TheCircleWithItsCentreHeldHasTheMeanDistanceForItsRadius)
{
    const FitResult result = Fit(kCircle, Circle, 1, Holding(Circle, {{0, 5}, {1, 3}}));
    ASSERT_TRUE(result.Solved()) << result.Report();
    EXPECT_EQ(result.Solution()[0], 5);
    EXPECT_EQ(result.Solution()[1], 3);
    EXPECT_EQ(result.DegreesOfFreedom(), 5);
    EXPECT_NEAR(result.Solution()[2], 4.719317, 1e-6);
    EXPECT_NEAR(result.Variance() * 5, 1.368275, 1e-6);
    // About a fixed centre the best radius is the mean distance.
    double sum = 0;
    for (std::size_t i = 0; i < kCircle.size(); i += 2)
        sum += std::hypot(kCircle[i] - 5, kCircle[i + 1] - 3);
    const double mean = sum / 6;
    EXPECT_NEAR(result.Solution()[2], mean, 1e-9);
    EXPECT_NEAR(result.Variance() * 5, CircleOmega(kCircle, 5, 3, mean), 1e-10);
    // sigma(r) = s0 / sqrt(n): each distance's derivative by r is -1.
    EXPECT_NEAR(result.StdDevs()[2], result.StdDev() / std::sqrt(6.0), 1e-9);
    EXPECT_EQ(result.StdDevs()[0], 0);
    EXPECT_EQ(result.StdDevs()[1], 0);
}

TEST(HeldValues, TheEllipseHeldLevelOrAtItsFreeRotation)
{
    const FitResult free = Fit(kEllipse, Ellipse, 1, Orthogonal());
    ASSERT_TRUE(free.Solved()) << free.Report();
    const double freeOmega = free.Variance() * free.DegreesOfFreedom();

    const FitResult level = Fit(kEllipse, Ellipse, 1, Holding(Ellipse, {{4, 0}}));
    ASSERT_TRUE(level.Solved()) << level.Report();
    EXPECT_EQ(level.Solution()[4], 0);
    EXPECT_EQ(level.StdDevs()[4], 0);
    EXPECT_EQ(level.DegreesOfFreedom(), free.DegreesOfFreedom() + 1);
    const double levelOmega = level.Variance() * level.DegreesOfFreedom();
    EXPECT_LE(levelOmega, 1.5856);
    // Holding can only raise the least sum.
    EXPECT_GE(levelOmega, freeOmega - 1e-12);

    const FitResult again = Fit(kEllipse, Ellipse, 1, Holding(Ellipse, {{4, free.Solution()[4]}}));
    ASSERT_TRUE(again.Solved()) << again.Report();
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(again.Solution()[j], free.Solution()[j], 1e-6) << j;
    EXPECT_EQ(again.Solution()[4], free.Solution()[4]);
    EXPECT_NEAR(again.Variance() * again.DegreesOfFreedom(), freeOmega, 1e-9);
}

TEST(HeldValues, EveryStartOfAShortArcKeepsTheHeldValues)
{
    // A short arc of the ellipse (0, 0), 10 x 5, rotated 0.3: its fit tries
    // further starts (the mirror image, a circle), each of which must hold
    // the centre and the rotation too.
    std::vector<double> points;
    for (int k = 0; k <= 12; ++k) {
        const double phi = 0.1 * k;
        const double u = 10 * std::cos(phi) + 0.02 * ((k % 3) - 1);
        const double w = 5 * std::sin(phi) + 0.02 * ((k % 2) - 0.5);
        points.push_back(u * std::cos(0.3) - w * std::sin(0.3));
        points.push_back(u * std::sin(0.3) + w * std::cos(0.3));
    }
    const FitResult result = Fit(points, Ellipse, 1, Holding(Ellipse, {{0, 0}, {1, 0}, {4, 0.3}}));
    ASSERT_TRUE(result.Solved()) << result.Report();
    EXPECT_EQ(result.Solution()[0], 0);
    EXPECT_EQ(result.Solution()[1], 0);
    EXPECT_EQ(result.Solution()[4], 0.3);
    EXPECT_NEAR(result.Solution()[2], 10, 0.1);
    EXPECT_NEAR(result.Solution()[3], 5, 0.1);

    // The circle's points are a short arc too: the mirror image of a centre
    // held on the far side of it fits them better, but is not the centre
    // asked for.
    for (const double yc : {12.0, 9.0}) {
        const FitResult circle = Fit(kCircle, Circle, 1, Holding(Circle, {{1, yc}}));
        ASSERT_TRUE(circle.Solved()) << circle.Report();
        EXPECT_EQ(circle.Solution()[1], yc);
    }
}

TEST(HeldValues, ARoundEllipseKeepsAHeldSemiAxisOrRotation)
{
    // Points of a circle of radius 4: fitted free, the ellipse is the circle
    // with its rotation held at 0; with a semi-axis or the rotation held by
    // the settings, that value is kept as it is (the larger semi-axis still
    // comes first).
    std::vector<double> points;
    for (int k = 0; k < 13; ++k) {
        points.push_back(5 + 4 * std::cos(0.5 * k) + 0.01 * ((k * 7) % 3 - 1));
        points.push_back(3 + 4 * std::sin(0.5 * k) + 0.01 * ((k * 5) % 3 - 1));
    }
    const FitResult free = Fit(points, Ellipse, 1, Orthogonal());
    ASSERT_TRUE(free.Solved());
    ASSERT_EQ(free.Warnings().size(), 1u);
    for (const double held : {4.0, 4.01}) {
        const FitResult result = Fit(points, Ellipse, 1, Holding(Ellipse, {{2, held}}));
        ASSERT_TRUE(result.Solved()) << result.Report();
        EXPECT_TRUE(result.Solution()[2] == held || result.Solution()[3] == held) << held;
        EXPECT_TRUE(result.Warnings().empty());
    }
    const FitResult level = Fit(points, Ellipse, 1, Holding(Ellipse, {{4, 0.25}}));
    ASSERT_TRUE(level.Solved()) << level.Report();
    EXPECT_TRUE(level.Warnings().empty());
    EXPECT_EQ(level.StdDevs()[4], 0);
    // 0.25, or a quarter turn on when the axes changed places.
    const double turned = std::fmod(level.Solution()[4] - 0.25, 1.57079632679);
    EXPECT_LT(std::min(std::fabs(turned), std::fabs(turned - 1.57079632679)), 1e-9) << level.Solution()[4];
}

TEST(HeldValues, TheLineWithItsGradientOrInterceptHeld)
{
    const std::vector<double> points = {0, 1.1, 1, 2.9, 2, 5.2, 3, 6.8, 4, 9.1, 5, 10.9};
    // Orthogonal distances (m x + c - y) / sqrt(1 + m^2): with m held the
    // best c is the mean of y - m x.
    const FitResult gradient = Fit(points, Line, 1, Holding(Line, {{0, 2}}));
    ASSERT_TRUE(gradient.Solved()) << gradient.Report();
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); i += 2)
        sum += points[i + 1] - 2 * points[i];
    EXPECT_EQ(gradient.Solution()[0], 2);
    EXPECT_NEAR(gradient.Solution()[1], sum / 6, 1e-9);
    EXPECT_EQ(gradient.DegreesOfFreedom(), 5);

    const auto omega = [&points](double m, double c) {
        double total = 0;
        for (std::size_t i = 0; i < points.size(); i += 2) {
            const double d = (m * points[i] + c - points[i + 1]) / std::sqrt(1 + m * m);
            total += d * d;
        }
        return total;
    };
    const FitResult intercept = Fit(points, Line, 1, Holding(Line, {{1, 1.5}}));
    ASSERT_TRUE(intercept.Solved()) << intercept.Report();
    const std::vector<double> m =
        CompassMinimum([&omega](const std::vector<double>& x) { return omega(x[0], 1.5); }, {1}, 1);
    EXPECT_EQ(intercept.Solution()[1], 1.5);
    EXPECT_NEAR(intercept.Solution()[0], m[0], 1e-7);
    EXPECT_NEAR(intercept.Variance() * 5, omega(m[0], 1.5), 1e-10);
    EXPECT_EQ(intercept.StdDevs()[1], 0);
}

TEST(HeldValues, FewerPointsWillDoForFewerFreeUnknowns)
{
    // Three points determine a circle with nothing to spare; with its
    // radius held they leave one degree of freedom.
    const std::vector<double> points = {0, 0, 4, 0, 2, 2.5};
    EXPECT_EQ(Fit(points, Circle, 1, Orthogonal()).Status(), FitStatus::TooFewPoints);
    const FitResult result = Fit(points, Circle, 1, Holding(Circle, {{2, 3}}));
    ASSERT_TRUE(result.Solved()) << result.Report();
    EXPECT_EQ(result.DegreesOfFreedom(), 1);
    const std::vector<double> centre = CompassMinimum(
        [&points](const std::vector<double>& c) { return CircleOmega(points, c[0], c[1], 3); }, {2, 0.5}, 1);
    EXPECT_NEAR(result.Solution()[0], centre[0], 1e-7);
    EXPECT_NEAR(result.Solution()[1], centre[1], 1e-7);
}

// --- tests of design values -------------------------------------------------------------

TEST(DesignTests, TheRadiusOfTheCircleTestedAtFour)
{
    FitSettings settings = Orthogonal();
    settings.designValues[Circle].tested[2] = 4;
    const FitResult result = Fit(kCircle, Circle, 1, settings);
    ASSERT_TRUE(result.Solved()) << result.Report();
    // The free solution, untouched by the test.
    const FitResult free = Fit(kCircle, Circle, 1, Orthogonal());
    EXPECT_EQ(result.Solution(), free.Solution());
    EXPECT_EQ(result.DegreesOfFreedom(), 3);

    ASSERT_EQ(result.DesignTests().size(), 1u);
    const DesignTest& test = result.DesignTests()[0];
    EXPECT_EQ(test.unknown, 2);
    EXPECT_EQ(test.value, 4);
    EXPECT_DOUBLE_EQ(test.difference, free.Solution()[2] - 4);
    EXPECT_DOUBLE_EQ(test.stdDev, free.StdDevs()[2]);
    EXPECT_NEAR(test.t, 0.5834, 5e-5);
    EXPECT_NEAR(test.tCritical, 3.1824, 5e-5);
    EXPECT_NEAR(test.f, 0.4230, 5e-5);
    EXPECT_NEAR(test.fCritical, 10.128, 5e-4);
    EXPECT_FALSE(test.rejected);

    // F from its definition, with both minima found without the engine.
    const auto omega = [](const std::vector<double>& x) { return CircleOmega(kCircle, x[0], x[1], x[2]); };
    const std::vector<double> best = CompassMinimum(omega, {4, 4, 4}, 1);
    const std::vector<double> centre = CompassMinimum(
        [](const std::vector<double>& c) { return CircleOmega(kCircle, c[0], c[1], 4); }, {4, 4}, 1);
    const double freeOmega = omega(best);
    const double heldOmega = CircleOmega(kCircle, centre[0], centre[1], 4);
    EXPECT_NEAR(test.f, (heldOmega - freeOmega) / (freeOmega / 3), 1e-7);
}

TEST(DesignTests, TheFTestOfHoldingDecidesAndEachValueHasItsTest)
{
    FitSettings settings = Orthogonal();
    settings.designValues[Circle].tested[0] = 5;
    settings.designValues[Circle].tested[2] = 2;
    const FitResult result = Fit(kCircle, Circle, 1, settings);
    ASSERT_TRUE(result.Solved()) << result.Report();
    ASSERT_EQ(result.DesignTests().size(), 2u);
    EXPECT_EQ(result.DesignTests()[0].unknown, 0);
    EXPECT_FALSE(result.DesignTests()[0].rejected);
    // A radius of 2 is far from what six points on a short arc allow, but
    // their linearised t test, through the radius' large standard
    // deviation, does not see it: holding it raises the sum 21-fold.
    const DesignTest& radius = result.DesignTests()[1];
    EXPECT_EQ(radius.unknown, 2);
    EXPECT_LT(std::fabs(radius.t), radius.tCritical);
    EXPECT_GT(radius.f, radius.fCritical);
    EXPECT_TRUE(radius.rejected);
    const auto centre = CompassMinimum(
        [](const std::vector<double>& c) { return CircleOmega(kCircle, c[0], c[1], 2); }, {4, 6}, 1);
    const double freeOmega = result.Variance() * 3;
    EXPECT_NEAR(radius.f, (CircleOmega(kCircle, centre[0], centre[1], 2) - freeOmega) / (freeOmega / 3), 1e-6);
}

TEST(DesignTests, RotationsDifferModuloHalfATurn)
{
    const FitResult free = Fit(kEllipse, Ellipse, 1, Orthogonal());
    ASSERT_TRUE(free.Solved());
    FitSettings settings = Orthogonal();
    // The same ellipse, its rotation written a half turn on.
    settings.designValues[Ellipse].tested[4] = free.Solution()[4] - 3.14159265358979 + 1e-3;
    const FitResult result = Fit(kEllipse, Ellipse, 1, settings);
    ASSERT_EQ(result.DesignTests().size(), 1u);
    EXPECT_NEAR(result.DesignTests()[0].difference, -1e-3, 1e-9);
}

// Stops the fit at its `stopAt`-th iteration; counts them all.
class StopAt : public FitObserver {
public:
    explicit StopAt(int stopAt) : m_stopAt(stopAt) {}
    Decision OnIteration(const IterationSummary&) override
    {
        return ++calls >= m_stopAt ? Decision::Stop : Decision::Continue;
    }
    int calls = 0;

private:
    int m_stopAt;
};

TEST(DesignTests, CancellingTheFitOfAHeldValueCancelsTheWhole)
{
    FitSettings settings = Orthogonal();
    settings.designValues[Circle].tested[2] = 4;
    StopAt freeOnly(std::numeric_limits<int>::max());
    Fit(kCircle, Circle, 1, Orthogonal(), &freeOnly);
    StopAt all(std::numeric_limits<int>::max());
    ASSERT_TRUE(Fit(kCircle, Circle, 1, settings, &all).Solved());
    // The held fit is told of its iterations too.
    ASSERT_GT(all.calls, freeOnly.calls);

    StopAt inTheTest(freeOnly.calls + 1);
    const FitResult stopped = Fit(kCircle, Circle, 1, settings, &inTheTest);
    EXPECT_EQ(stopped.Status(), FitStatus::Cancelled);
    EXPECT_TRUE(stopped.DesignTests().empty());
    EXPECT_TRUE(stopped.Solution().empty());
    ASSERT_FALSE(stopped.Lines().empty());
    EXPECT_EQ(stopped.Lines().back(), "No solution. The adjustment was cancelled.");
}

TEST(DesignTests, TheQuantilesArePublishedOnes)
{
    // Student's t at 0.975 and F(0.95; 1, f), from the usual tables.
    EXPECT_NEAR(StudentTwoSidedCritical(3, 0.05), 3.182446, 1e-6);
    EXPECT_NEAR(StudentTwoSidedCritical(10, 0.01), 3.169273, 1e-6);
    EXPECT_NEAR(FisherOneUpperQuantile(3, 0.05), 10.127964, 1e-6);
    EXPECT_NEAR(FisherOneUpperQuantile(20, 0.05), 4.351244, 1e-6);
    EXPECT_TRUE(std::isnan(StudentTwoSidedCritical(0, 0.05)));
    EXPECT_TRUE(std::isnan(StudentTwoSidedCritical(3, 1)));
}

TEST(DesignTests, TheReportListsHeldValuesAndTestsAfterEverythingElse)
{
    FitSettings settings = Holding(Circle, {{0, 4.8}});
    settings.designValues[Circle].tested[2] = 4;
    const FitResult result = Fit(kCircle, Circle, 1, settings);
    ASSERT_TRUE(result.Solved()) << result.Report();
    const std::string& report = result.Report();
    const auto tests = report.find("Orthogonal distances: tests of the model");
    const auto held = report.find("Held circle centre X               4.800000\n");
    const auto design = report.find("Design value circle radius         4.000000\n");
    ASSERT_NE(tests, std::string::npos);
    ASSERT_NE(held, std::string::npos) << report;
    ASSERT_NE(design, std::string::npos) << report;
    EXPECT_LT(tests, held);
    EXPECT_LT(held, design);
    EXPECT_NE(report.find("Test of the design value           ***PASSES***\n", design), std::string::npos);

    // Verbosity 0 is the unknowns alone, still.
    const FitResult bare = Fit(kCircle, Circle, 0, settings);
    EXPECT_EQ(bare.Lines().size(), 3u) << bare.Report();
}

// --- settings that cannot be used -------------------------------------------------------

TEST(DesignValueSettings, WhatIsValidSaysWhatIsWrongByName)
{
    struct Case {
        FitShape shape;
        bool orthogonal;
        int held;
        double heldValue;
        int tested;
        double testedValue;
        const char* why;  // null: valid
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {Circle, true, 2, 4, -1, 0, nullptr},
        {Circle, true, -1, 0, 2, 4, nullptr},
        {Ellipse, true, 4, -0.5, -1, 0, nullptr},
        {Circle, false, 2, 4, -1, 0, "Held unknowns and tests of design values need the orthogonal method."},
        {Circle, false, -1, 0, 0, 1, "Held unknowns and tests of design values need the orthogonal method."},
        {Circle, true, 2, -1, -1, 0, "The held value of the circle radius (r) must be greater than 0."},
        {Ellipse, true, 3, 0, -1, 0, "The held value of the ellipse semi-minor axis (b) must be greater than 0."},
        {Ellipse, true, -1, 0, 2, 0, "The tested value of the ellipse semi-major axis (a) must be greater than 0."},
        {Line, true, 0, nan, -1, 0, "The held value of the line gradient (m) must be a number."},
        {Line, true, 3, 1, -1, 0, "The line has no unknown 4 to hold or test."},
        {Line, true, 2, 0.25, -1, 0, nullptr},
        {Line, true, -1, 0, 2, 0, nullptr},
        {Line, true, 2, 3.1416, -1, 0,
         "The held value of the line bearing (bearing) must lie in [0, pi): radians clockwise from north."},
        {Line, true, -1, 0, 2, -0.01,
         "The tested value of the line bearing (bearing) must lie in [0, pi): radians clockwise from north."},
        {Line, true, 0, 1, 2, 0.25, "The gradient (m) and the bearing are one direction: hold or test only one of them."},
        {Circle, true, 1, 2, 1, 2, "The circle centre Y (yc) cannot be both held and tested."},
    };
    for (const Case& c : cases) {
        FitSettings settings;
        settings.method = c.orthogonal ? FitMethod::Orthogonal : FitMethod::Condition;
        if (c.held >= 0)
            settings.designValues[c.shape].held[std::size_t(c.held)] = c.heldValue;
        if (c.tested >= 0)
            settings.designValues[c.shape].tested[std::size_t(c.tested)] = c.testedValue;
        std::string why;
        FitSettings::Field at = FitSettings::Field::None;
        const bool valid = settings.IsValid(&why, &at);
        EXPECT_EQ(valid, c.why == nullptr) << why;
        if (c.why != nullptr) {
            EXPECT_EQ(why, c.why);
            EXPECT_EQ(at, FitSettings::Field::DesignValues);
        }
    }

    // Every unknown held leaves nothing to adjust.
    FitSettings all = Holding(Line, {{0, 1}, {1, 2}});
    std::string why;
    EXPECT_FALSE(all.IsValid(&why));
    EXPECT_EQ(why, "At least one unknown of the line must stay free.");
    // The settings differ by their held values.
    EXPECT_NE(Holding(Circle, {{2, 4}}), Orthogonal());
    EXPECT_EQ(Holding(Circle, {{2, 4}}), Holding(Circle, {{2, 4}}));
}

TEST(DesignValueSettings, KeysNameTheUnknownsOfEachFigure)
{
    const char* const keys[3][5] = {
        {"m", "c", "bearing", nullptr, nullptr},
        {"xc", "yc", "r", nullptr, nullptr},
        {"xc", "yc", "a", "b", "t"},
    };
    for (int shape = 0; shape < 3; ++shape) {
        for (int j = 0; j < 5; ++j) {
            const char* key = DesignKey(FitShape(shape), j);
            EXPECT_EQ(key == nullptr, keys[shape][j] == nullptr);
            if (key == nullptr)
                continue;
            EXPECT_STREQ(key, keys[shape][j]);
            EXPECT_EQ(DesignIndex(FitShape(shape), key), j);
        }
    }
    EXPECT_EQ(DesignIndex(Circle, "R"), 2);
    EXPECT_FALSE(DesignIndex(Line, "r"));
    EXPECT_EQ(DesignIndex(Line, "Bearing"), DesignValues::kLineBearing);
    EXPECT_FALSE(DesignIndex(Circle, "bearing"));
    EXPECT_FALSE(DesignIndex(Circle, "bearing"));
}

// The ellipse's test of a = b: a - b with its standard deviation from the
// semi-axes' and their correlation, and the F statistic of the best circle
// (found here by a search of its own) against the ellipse.
TEST(DesignTests, AnEllipsesSemiAxesAreTestedForACircle)
{
    FitSettings settings = Orthogonal();
    settings.designValues[Ellipse].testRound = true;
    struct Case {
        const char* name;
        std::vector<double> points;
        bool rejected;
    };
    std::vector<double> flat;
    for (int i = 0; i < 40; ++i) {
        const double phi = 2 * M_PI * i / 40;
        flat.push_back(3 + 10 * std::cos(phi) + 0.01 * std::sin(7.0 * i));
        flat.push_back(-2 + 5 * std::sin(phi) + 0.01 * std::cos(5.0 * i));
    }
    for (const Case& c : {Case{"Gander-Golub-Strebel", kEllipse, false}, Case{"flat", flat, true}}) {
        SCOPED_TRACE(c.name);
        const FitResult result = Fit(c.points, Ellipse, 1, settings);
        ASSERT_TRUE(result.Solved()) << result.Report();
        ASSERT_EQ(result.DesignTests().size(), 1u);
        const DesignTest& test = result.DesignTests()[0];
        EXPECT_EQ(test.unknown, DesignTest::kRound);
        const std::vector<double>& x = result.Solution();
        const std::vector<double>& s = result.StdDevs();
        const double rho = result.Correlations()[2 * 5 + 3];
        EXPECT_NEAR(test.difference, x[2] - x[3], 1e-12 * x[2]);
        EXPECT_NEAR(test.stdDev, std::sqrt(s[2] * s[2] + s[3] * s[3] - 2 * rho * s[2] * s[3]), 1e-9 * s[2]);
        const double f = double(result.DegreesOfFreedom());
        const double omega = result.Variance() * f;
        // The best circle: its radius the mean distance from the centre.
        const auto circleOmega = [&c](const std::vector<double>& centre) {
            double sum = 0;
            const std::size_t n = c.points.size() / 2;
            for (std::size_t i = 0; i < n; ++i)
                sum += std::hypot(c.points[2 * i] - centre[0], c.points[2 * i + 1] - centre[1]);
            return CircleOmega(c.points, centre[0], centre[1], sum / double(n));
        };
        const double best = circleOmega(CompassMinimum(circleOmega, {x[0], x[1]}, 1));
        EXPECT_NEAR(test.f, (best - omega) / 2 / (omega / f), 1e-6 * (1 + test.f));
        // F(0.95; 2, 3) = 9.552094 (tables); 2 and 32 for the flat one.
        if (f == 3)
            EXPECT_NEAR(test.fCritical, 9.552094, 1e-6);
        EXPECT_EQ(test.rejected, c.rejected);
    }
    // The report says it, the other figures have no such test.
    const FitResult ggs = Fit(kEllipse, Ellipse, 1, settings);
    EXPECT_NE(ggs.Report().find("Test of a = b                      ***PASSES***"), std::string::npos) << ggs.Report();
    FitSettings circle = settings;
    circle.designValues[Circle].testRound = true;
    std::string why;
    EXPECT_FALSE(circle.IsValid(&why));
    EXPECT_EQ(why, "Only an ellipse has two semi-axes to test for a = b.");
}

} // namespace
