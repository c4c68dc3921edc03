// The orthogonal method's reliability figures: per point the minimal
// detectable bias, the bias-to-noise ratio and the centre's shift by an
// undetected error of that size, the centre's standard ellipse, and the
// weak-geometry warning. Checked against the published values of the
// Gander-Golub-Strebel circle and against computations of the test's own:
// redundancy numbers from a finite-difference Jacobian of the orthogonal
// distances, the centre's shift by refitting with a point moved, the
// ellipse's axes by a search over directions.
#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/Fit.h"
#include "engine/solver/Reliability.h"
#include "engine/StatisticalTests.h"

namespace {

constexpr double kPi = 3.141592653589793;

const std::vector<double> kGanderGolubStrebel = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};

FitSettings Orthogonal(double sigma)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = sigma;
    return settings;
}

// (z(1 - alpha0 / 2) + z(beta0))^2 from the normal distribution itself.
double Lambda0(double alpha0, double beta0)
{
    const boost::math::normal_distribution<double> normal(0, 1);
    const double shift = boost::math::quantile(normal, 1 - alpha0 / 2) + boost::math::quantile(normal, beta0);
    return shift * shift;
}

// 3 x 3 inverse by cofactors.
std::vector<double> Inverse3(const std::vector<double>& m)
{
    const auto at = [&](int r, int c) { return m[std::size_t(3 * r + c)]; };
    const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                       at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                       at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    std::vector<double> inverse(9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse[std::size_t(3 * r + c)] = (at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1)) / det;
        }
    return inverse;
}

// What the test computes itself for a fitted circle: the Jacobian of the
// orthogonal distances hypot(x - xc, y - yc) - r by central differences,
// Q = (J'J)^-1, per point r_i = 1 - j_i' Q j_i and the centre part of
// Q j_i, and the mean squared distance per degree of freedom.
struct CircleCheck {
    std::vector<double> redundancy;
    std::vector<double> centreGain;
    std::vector<double> cofactor;
    double variance = 0;
};

CircleCheck CheckCircle(const std::vector<double>& points, const std::vector<double>& solution)
{
    const std::size_t n = points.size() / 2;
    const auto distance = [&](std::size_t i, const double* u) {
        return std::hypot(points[2 * i] - u[0], points[2 * i + 1] - u[1]) - u[2];
    };
    std::vector<double> jacobian(3 * n);
    const double h = 1e-6;
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            double plus[3] = {solution[0], solution[1], solution[2]};
            double minus[3] = {solution[0], solution[1], solution[2]};
            plus[k] += h;
            minus[k] -= h;
            jacobian[3 * i + std::size_t(k)] = (distance(i, plus) - distance(i, minus)) / (2 * h);
        }
    std::vector<double> normal(9, 0.0);
    CircleCheck check;
    for (std::size_t i = 0; i < n; ++i) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                normal[std::size_t(3 * r + c)] += jacobian[3 * i + std::size_t(r)] * jacobian[3 * i + std::size_t(c)];
        check.variance += std::pow(distance(i, solution.data()), 2);
    }
    check.variance /= double(n - 3);
    check.cofactor = Inverse3(normal);
    for (std::size_t i = 0; i < n; ++i) {
        double g[3] = {0, 0, 0};
        double quadratic = 0;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                g[r] += check.cofactor[std::size_t(3 * r + c)] * jacobian[3 * i + std::size_t(c)];
            quadratic += jacobian[3 * i + std::size_t(r)] * g[r];
        }
        check.redundancy.push_back(1 - quadratic);
        check.centreGain.push_back(std::hypot(g[0], g[1]));
    }
    return check;
}

TEST(Reliability, GanderGolubStrebelCircleHasThePublishedFigures)
{
    const FitResult fit = Fit(kGanderGolubStrebel, Circle, 1, Orthogonal(0.5));
    ASSERT_TRUE(fit.Solved()) << fit.Message();
    ASSERT_TRUE(fit.ReliabilityMade());
    EXPECT_NEAR(fit.NonCentrality(), 17.0746, 5e-5);

    const double redundancy[] = {0.5535, 0.5723, 0.5211, 0.5538, 0.0744, 0.7249};
    const double mdb[] = {2.777, 2.731, 2.862, 2.776, 7.572, 2.427};
    const double shift[] = {2.299, 2.114, 3.874, 2.714, 10.689, 1.352};
    const double biasToNoise[] = {3.711, 3.572, 3.961, 3.709, 14.570, 2.546};
    ASSERT_EQ(fit.Mdb().size(), 6u);
    ASSERT_EQ(fit.BiasToNoise().size(), 6u);
    ASSERT_EQ(fit.CentreShift().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NEAR(fit.Redundancy()[i], redundancy[i], 5e-5);
        EXPECT_NEAR(fit.Mdb()[i], mdb[i], 5e-4);
        EXPECT_NEAR(fit.CentreShift()[i], shift[i], 5e-4);
        EXPECT_NEAR(fit.BiasToNoise()[i], biasToNoise[i], 5e-4);
    }

    ASSERT_TRUE(fit.CentreEllipseMade());
    const CentreEllipse& e = fit.CentreEllipseOfCentre();
    EXPECT_NEAR(e.a, 1.5552, 5e-5);
    EXPECT_NEAR(e.b, 0.4360, 5e-5);
    EXPECT_NEAR(e.angle * 180 / kPi, 82.49, 5e-3);
    EXPECT_NEAR(e.scaleAPosteriori, 4.3708, 5e-5);
    EXPECT_NEAR(e.scaleAPriori, 2.4477, 5e-5);

    // Point 5 alone is weakly controlled; the arc is long enough.
    ASSERT_EQ(fit.Warnings().size(), 1u);
    EXPECT_EQ(fit.Warnings()[0].code, "weak_geometry");
    EXPECT_NE(fit.Warnings()[0].message.find("point 5 has"), std::string::npos) << fit.Warnings()[0].message;
    EXPECT_EQ(fit.Warnings()[0].message.find("span"), std::string::npos) << fit.Warnings()[0].message;
}

TEST(Reliability, CircleFiguresFollowFromIndependentRedundancyNumbers)
{
    // The closed forms from redundancy numbers of the test's own Jacobian,
    // on the reference problem and on noisy arcs of other sizes and sigmas.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 1);
    struct Case {
        const char* name;
        std::vector<double> points;
        double sigma;
        double alpha0;
    };
    std::vector<Case> cases = {{"reference", kGanderGolubStrebel, 0.5, 0.001}};
    for (const double sweep : {90.0, 200.0, 360.0}) {
        std::vector<double> points;
        for (int k = 0; k < 15; ++k) {
            const double phi = sweep * kPi / 180 * k / 15;
            points.push_back(300 + 40 * std::cos(phi) + 0.3 * noise(random));
            points.push_back(-20 + 40 * std::sin(phi) + 0.3 * noise(random));
        }
        cases.push_back({"arc", points, 0.3, sweep > 300 ? 0.01 : 0.001});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitSettings settings = Orthogonal(c.sigma);
        settings.alphaOutlier = c.alpha0;
        const FitResult fit = Fit(c.points, Circle, 1, settings);
        ASSERT_TRUE(fit.Solved()) << fit.Message();
        const CircleCheck check = CheckCircle(c.points, fit.Solution());
        const double lambda0 = Lambda0(c.alpha0, 0.80);
        EXPECT_NEAR(fit.NonCentrality(), lambda0, 1e-9 * lambda0);
        for (std::size_t i = 0; i < check.redundancy.size(); ++i) {
            SCOPED_TRACE(i);
            const double r = check.redundancy[i];
            const double mdb = c.sigma * std::sqrt(lambda0 / r);
            EXPECT_NEAR(fit.Mdb()[i], mdb, 1e-6 * mdb);
            EXPECT_NEAR(fit.BiasToNoise()[i], std::sqrt(lambda0 * (1 - r) / r), 1e-6 * mdb);
            EXPECT_NEAR(fit.CentreShift()[i], check.centreGain[i] * mdb, 1e-6 * mdb);
        }
        // The centre's ellipse: its axes the largest and smallest standard
        // deviation of the centre in any direction, by a search.
        const double cxx = check.variance * check.cofactor[0];
        const double cxy = check.variance * check.cofactor[1];
        const double cyy = check.variance * check.cofactor[4];
        double largest = 0, smallest = HUGE_VAL, atLargest = 0;
        for (int k = 0; k < 180000; ++k) {
            const double t = kPi * k / 180000;
            const double s = std::sqrt(cxx * std::cos(t) * std::cos(t) + 2 * cxy * std::cos(t) * std::sin(t) +
                                       cyy * std::sin(t) * std::sin(t));
            if (s > largest) {
                largest = s;
                atLargest = t;
            }
            smallest = std::min(smallest, s);
        }
        const CentreEllipse& e = fit.CentreEllipseOfCentre();
        EXPECT_NEAR(e.a, largest, 1e-6 * largest);
        EXPECT_NEAR(e.b, smallest, 1e-6 * largest);
        EXPECT_NEAR(e.angle, atLargest, 1e-3);
        EXPECT_GE(e.angle, 0);
        EXPECT_LT(e.angle, kPi);
        // F(2, f) has the closed form f/2 ((1 - p)^(-2/f) - 1); chi-square
        // with 2 degrees of freedom -2 ln(1 - p).
        const double f = double(fit.DegreesOfFreedom());
        EXPECT_NEAR(e.scaleAPosteriori, std::sqrt(f * (std::pow(0.05, -2 / f) - 1)), 1e-9);
        EXPECT_NEAR(e.scaleAPriori, std::sqrt(-2 * std::log(0.05)), 1e-9);
    }
}

// Points about (xc, yc) on an ellipse turned by t, over `sweep` radians,
// with seeded noise.
std::vector<double> NoisyEllipse(double a, double b, double t, double sweep, int count, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    std::vector<double> points;
    for (int k = 0; k < count; ++k) {
        const double phi = sweep * k / count + 0.2;
        const double u = a * std::cos(phi), w = b * std::sin(phi);
        points.push_back(12 + u * std::cos(t) - w * std::sin(t) + noise(random));
        points.push_back(-7 + u * std::sin(t) + w * std::cos(t) + noise(random));
    }
    return points;
}

TEST(Reliability, EllipseCentreShiftIsWhatMovingThePointDoesToTheCentre)
{
    // An error of size e on a point's observation (its distance from the
    // figure) is the point moved by e along its residual's direction: the
    // refitted centre moves by e times the gain the shift is made of. The
    // residuals are small, so that the linearised gain is the refit's to
    // about v / b.
    const double sigma = 0.002;
    const std::vector<double> points = NoisyEllipse(30, 12, 0.4, 1.6 * kPi, 21, sigma, 3);
    const FitResult fit = Fit(points, Ellipse, 1, Orthogonal(sigma));
    ASSERT_TRUE(fit.Solved()) << fit.Message();
    ASSERT_EQ(fit.CentreShift().size(), 21u);
    const double e = 1e-4;
    for (const std::size_t i : {std::size_t(0), std::size_t(7), std::size_t(20)}) {
        SCOPED_TRACE(i);
        const double v = fit.Residuals()[i];
        const double nx = (points[2 * i] - fit.Adjusted()[2 * i]) / v;
        const double ny = (points[2 * i + 1] - fit.Adjusted()[2 * i + 1]) / v;
        ASSERT_NEAR(std::hypot(nx, ny), 1, 1e-6);
        std::vector<double> plus = points, minus = points;
        plus[2 * i] += e * nx;
        plus[2 * i + 1] += e * ny;
        minus[2 * i] -= e * nx;
        minus[2 * i + 1] -= e * ny;
        const FitResult up = Fit(plus, Ellipse, 0, Orthogonal(sigma));
        const FitResult down = Fit(minus, Ellipse, 0, Orthogonal(sigma));
        ASSERT_TRUE(up.Solved() && down.Solved());
        const double gain =
            std::hypot(up.Solution()[0] - down.Solution()[0], up.Solution()[1] - down.Solution()[1]) / (2 * e);
        EXPECT_NEAR(fit.CentreShift()[i], gain * fit.Mdb()[i], 1e-3 * fit.CentreShift()[i]);
        EXPECT_NEAR(fit.Mdb()[i], sigma * std::sqrt(fit.NonCentrality() / fit.Redundancy()[i]), 1e-12);
    }
    ASSERT_TRUE(fit.CentreEllipseMade());
    // The centre's standard deviations are the ellipse's extents along x and y.
    const CentreEllipse& c = fit.CentreEllipseOfCentre();
    const double sx = std::hypot(c.a * std::cos(c.angle), c.b * std::sin(c.angle));
    const double sy = std::hypot(c.a * std::sin(c.angle), c.b * std::cos(c.angle));
    EXPECT_NEAR(sx, fit.StdDevs()[0], 1e-9 * sx);
    EXPECT_NEAR(sy, fit.StdDevs()[1], 1e-9 * sy);
}

TEST(Reliability, LineHasNoCentreAndConditionMethodNoFigures)
{
    // The orthogonal line: r_i = 1 - j' Q j from the distances
    // (y - m x - c) / sqrt(1 + m^2), their derivatives in closed form.
    std::vector<double> points;
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0, 0.1);
    for (int k = 0; k < 12; ++k) {
        const double x = k < 11 ? k : 120;
        points.push_back(x);
        points.push_back(3 - 0.7 * x + noise(random));
    }
    const FitResult fit = Fit(points, Line, 1, Orthogonal(0.1));
    ASSERT_TRUE(fit.Solved()) << fit.Message();
    EXPECT_TRUE(fit.CentreShift().empty());
    EXPECT_FALSE(fit.CentreEllipseMade());
    const double m = fit.Solution()[0], c = fit.Solution()[1];
    double n00 = 0, n01 = 0, n11 = 0;
    std::vector<std::pair<double, double>> rows;
    for (std::size_t i = 0; i < points.size() / 2; ++i) {
        const double x = points[2 * i], y = points[2 * i + 1];
        const double root = std::sqrt(1 + m * m);
        const double dm = -x / root - (y - m * x - c) * m / (root * root * root);
        const double dc = -1 / root;
        rows.emplace_back(dm, dc);
        n00 += dm * dm;
        n01 += dm * dc;
        n11 += dc * dc;
    }
    const double det = n00 * n11 - n01 * n01;
    const double lambda0 = Lambda0(0.001, 0.80);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double a = rows[i].first, b = rows[i].second;
        const double r = 1 - (a * a * n11 - 2 * a * b * n01 + b * b * n00) / det;
        EXPECT_NEAR(fit.Mdb()[i], 0.1 * std::sqrt(lambda0 / r), 1e-6) << i;
        EXPECT_NEAR(fit.BiasToNoise()[i], std::sqrt(lambda0 * (1 - r) / r), 1e-6) << i;
    }
    // The far point carries the gradient: its redundancy is below 0.1 and
    // the warning names it.
    ASSERT_LT(fit.Redundancy().back(), 0.1);
    ASSERT_EQ(fit.Warnings().size(), 1u);
    EXPECT_NE(fit.Warnings()[0].message.find("point 12 has"), std::string::npos) << fit.Warnings()[0].message;

    const FitResult condition = Fit(kGanderGolubStrebel, Circle, 1, FitSettings());
    ASSERT_TRUE(condition.Solved());
    EXPECT_FALSE(condition.ReliabilityMade());
    EXPECT_TRUE(condition.Mdb().empty());
    EXPECT_FALSE(condition.CentreEllipseMade());
    EXPECT_TRUE(condition.Warnings().empty());
}

TEST(Reliability, WeakGeometryWarnsOfShortArcsAndNamesWeakPoints)
{
    struct Case {
        const char* name;
        FitShape shape;
        std::vector<double> points;
        bool arc;                 // the warning speaks of the arc
        std::string named;  // and names these points ("" for none)
    };
    const auto arc = [](double degrees, int count) {
        std::vector<double> points;
        for (int k = 0; k < count; ++k) {
            const double phi = degrees * kPi / 180 * k / (count - 1) - 1;
            const double wobble = 0.02 * ((k * 7) % 3 - 1);
            points.push_back((10 + wobble) * std::cos(phi));
            points.push_back((10 + wobble) * std::sin(phi));
        }
        return points;
    };
    // A quarter of an ellipse and two points alone on the far side: each
    // fixes part of the figure by itself, nearly all of its error goes into
    // the unknowns.
    std::vector<double> lonely;
    for (int k = 0; k < 16; ++k) {
        const double phi = kPi / 2 * k / 15;
        const double wobble = 0.02 * ((k * 7) % 3 - 1);
        lonely.push_back((20 + wobble) * std::cos(phi));
        lonely.push_back((10 + wobble) * std::sin(phi));
    }
    for (const double degrees : {150.0, 250.0}) {
        lonely.push_back(20.01 * std::cos(degrees * kPi / 180));
        lonely.push_back(10.01 * std::sin(degrees * kPi / 180));
    }
    // The same with one point alone on a circle.
    std::vector<double> alone = arc(40, 12);
    alone.push_back(10.01 * std::cos(kPi / 2 - 1));
    alone.push_back(10.01 * std::sin(kPi / 2 - 1));
    alone.push_back(10.01 * std::cos(kPi - 1));
    alone.push_back(10.01 * std::sin(kPi - 1));
    const Case cases[] = {
        {"full circle", Circle, arc(350, 30), false, ""},
        {"70 degrees", Circle, arc(70, 30), false, ""},
        {"50 degrees", Circle, arc(50, 30), true, ""},
        {"50 degrees of an ellipse", Ellipse, NoisyEllipse(20, 10, 0.3, 50 * kPi / 180, 40, 0.001, 4), true, ""},
        {"ellipse all round", Ellipse, NoisyEllipse(20, 10, 0.3, 2 * kPi, 40, 0.01, 4), false, ""},
        {"lonely points", Ellipse, lonely, false, "points 17 and 18 have"},
        {"one lonely point", Circle, alone, false, "point 14 has"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FitResult fit = Fit(c.points, c.shape, 1, Orthogonal(0.01));
        ASSERT_TRUE(fit.Solved()) << fit.Message();
        std::string message;
        for (const FitWarning& warning : fit.Warnings())
            if (warning.code == "weak_geometry")
                message = warning.message;
        EXPECT_EQ(message.find("span only") != std::string::npos, c.arc) << message;
        if (c.named.empty())
            EXPECT_EQ(message.find("redundancy"), std::string::npos) << message;
        else
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(message.empty(), !c.arc && c.named.empty()) << message;
        // The report carries the same line.
        if (!message.empty())
            EXPECT_NE(fit.Report().find(message + "\n"), std::string::npos);
    }
}

TEST(Reliability, ArcCoverMeasuresTheSpanAcrossTheWrap)
{
    struct Case {
        std::vector<double> degrees;
        double span;
    };
    const Case cases[] = {
        {{10, 20, 30}, 21},         // bins 10 to 30 inclusive
        {{350, 355, 5, 10}, 21},    // across 0
        {{0, 90, 180, 270}, 271},   // the widest gap is one of the quarter turns
        {{45}, 1},
        {{}, 0},
    };
    for (const Case& c : cases) {
        std::vector<double> words(ArcCover::kWords, 0.0);
        for (const double d : c.degrees)
            ArcCover::Add(5 + 3 * std::cos(d * kPi / 180 + 1e-9), 2 + 3 * std::sin(d * kPi / 180 + 1e-9), 5, 2,
                          words.data());
        ArcCover cover;
        cover.Merge(words.data());
        EXPECT_EQ(cover.SpanDegrees(), c.span) << c.degrees.size();
    }
}

TEST(Reliability, ReportListsTheWeakestFiftyPointsFirst)
{
    std::vector<double> points;
    std::mt19937 random(21);
    std::normal_distribution<double> noise(0, 0.05);
    for (int k = 0; k < 64; ++k) {
        // Uneven spacing, so that the redundancy numbers differ.
        const double phi = 2.5 * std::pow(k / 63.0, 1.7);
        points.push_back(4 + 9 * std::cos(phi) + noise(random));
        points.push_back(1 + 9 * std::sin(phi) + noise(random));
    }
    const FitResult fit = Fit(points, Circle, 1, Orthogonal(0.05));
    ASSERT_TRUE(fit.Solved()) << fit.Message();
    const std::vector<std::string> lines = fit.Lines();
    const auto heading = std::find(lines.begin(), lines.end(), "Orthogonal distances: reliability of the points");
    ASSERT_NE(heading, lines.end());
    ASSERT_GT(lines.end() - heading, 54);
    EXPECT_EQ(heading[3].find("Point"), 2u) << heading[3];
    // 50 rows, each point's own figures, in order of rising redundancy.
    std::vector<std::size_t> order(64);
    for (std::size_t i = 0; i < 64; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return fit.Redundancy()[a] < fit.Redundancy()[b]; });
    for (std::size_t k = 0; k < 50; ++k) {
        int point = 0;
        double r = 0, mdb = 0, btn = 0, shift = 0;
        ASSERT_EQ(std::sscanf(heading[4 + k].c_str(), "%d %lf %lf %lf %lf", &point, &r, &mdb, &btn, &shift), 5)
            << heading[4 + k];
        const std::size_t i = order[k];
        EXPECT_EQ(point, int(i) + 1) << k;
        EXPECT_NEAR(r, fit.Redundancy()[i], 1e-5 * std::fabs(r));
        EXPECT_NEAR(mdb, fit.Mdb()[i], 1e-5 * mdb);
        EXPECT_NEAR(btn, fit.BiasToNoise()[i], 1e-5 * btn);
        EXPECT_NEAR(shift, fit.CentreShift()[i], 1e-5 * shift);
    }
    EXPECT_EQ(heading[54], "and 14 more points, each with a larger redundancy");
    EXPECT_EQ(heading[55], "***********************************");
}

TEST(Reliability, FiguresAreTheSameWhateverTheThreads)
{
    // Enough points for the passes to run on several threads, and an arc
    // short enough to warn.
    const std::vector<double> points = NoisyEllipse(300, 300, 0, 0.9, 60000, 0.5, 8);
    FitSettings one = Orthogonal(0.5);
    one.threads = 1;
    FitSettings four = one;
    four.threads = 4;
    const FitResult a = Fit(points, Circle, 1, one);
    const FitResult b = Fit(points, Circle, 1, four);
    ASSERT_TRUE(a.Solved() && b.Solved()) << a.Message();
    ASSERT_EQ(a.CentreShift().size(), 60000u);
    EXPECT_TRUE(a.Mdb() == b.Mdb());
    EXPECT_TRUE(a.BiasToNoise() == b.BiasToNoise());
    EXPECT_TRUE(a.CentreShift() == b.CentreShift());
    EXPECT_EQ(a.Report(), b.Report());
    // From 0.2 to 1.1 radians, 11.5 to 63.0 degrees: the one-degree bins
    // 11 to 63.
    ASSERT_FALSE(a.Warnings().empty());
    EXPECT_NE(a.Warnings().back().message.find("span only about 53 degrees"), std::string::npos)
        << a.Warnings().back().message;
}

TEST(Reliability, QuantilesHaveTheirPublishedValues)
{
    // Baarda's lambda0 for alpha0 = 0.001 and 0.01 at beta0 = 0.80, and
    // F quantiles from the tables at 0.95.
    EXPECT_NEAR(NonCentrality(0.001, 0.80), 17.0746, 5e-5);
    EXPECT_NEAR(NonCentrality(0.01, 0.80), 11.6790, 5e-4);
    EXPECT_NEAR(FisherQuantile(2, 3, 0.95), 9.5521, 5e-5);
    EXPECT_NEAR(FisherQuantile(5, 10, 0.95), 3.3258, 5e-5);
    EXPECT_NEAR(FisherQuantile(1, 1, 0.95), 161.4476, 5e-4);
    for (const double bad : {0.0, 1.0, -1.0, std::nan("")}) {
        EXPECT_TRUE(std::isnan(NonCentrality(bad, 0.8))) << bad;
        EXPECT_TRUE(std::isnan(NonCentrality(0.001, bad))) << bad;
        EXPECT_TRUE(std::isnan(FisherQuantile(2, 3, bad))) << bad;
    }
    EXPECT_TRUE(std::isnan(FisherQuantile(0, 3, 0.95)));
    EXPECT_TRUE(std::isnan(FisherQuantile(2, 0, 0.95)));
}

} // namespace
