// The robust estimation against gross errors: the consensus search and the
// reweighting reject exactly the gross errors, the figure is then the
// rigorous adjustment of the points kept, and the outcome depends on the
// seed and the points alone.
#include "engine/Fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/robust/Consensus.h"
#include "engine/robust/MinimalFits.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Normal numbers from a generator the standard fixes bit for bit.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : m_engine(seed) {}
    double Uniform() { return double(m_engine() >> 11) * 0x1.0p-53; }
    double Normal(double sigma)
    {
        const double u = 1 - Uniform();
        return sigma * std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * Uniform());
    }

private:
    std::mt19937_64 m_engine;
};

struct Truth {
    double xc = 412345.5, yc = 5712345.25, r = 10;
};

// `count` points on the half circle of `truth`, each coordinate with normal
// noise of `sigma`; the points at `gross` moved along the radius by 5 to
// 50 cm, outward or inward.
std::vector<double> HalfCircle(const Truth& t, std::size_t count, double sigma, const std::vector<std::int32_t>& gross,
                               std::uint64_t seed)
{
    Noise noise(seed);
    std::vector<double> points;
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = kPi * double(i) / double(count - 1);
        double radius = t.r;
        if (std::find(gross.begin(), gross.end(), std::int32_t(i)) != gross.end())
            radius += (noise.Uniform() < 0.5 ? -1 : 1) * (0.05 + 0.45 * noise.Uniform());
        points.push_back(t.xc + radius * std::cos(angle) + noise.Normal(sigma));
        points.push_back(t.yc + radius * std::sin(angle) + noise.Normal(sigma));
    }
    return points;
}

FitSettings Robust(RobustMethod method, Reweighting reweight, double sigma)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = sigma;
    settings.robust = method;
    settings.reweight = reweight;
    return settings;
}

// Every unknown of `fit` within twice the standard deviation `precision`
// gives it of the true one.
bool WithinTwoSigma(const FitResult& fit, const FitResult& precision, const Truth& t)
{
    const double truth[3] = {t.xc, t.yc, t.r};
    for (std::size_t j = 0; j < 3; ++j)
        if (!(std::fabs(fit.Solution()[j] - truth[j]) <= 2 * precision.StdDevs()[j]))
            return false;
    return true;
}

std::vector<double> Without(const std::vector<double>& points, const std::vector<std::int32_t>& leave)
{
    std::vector<double> kept;
    for (std::size_t i = 0; i < points.size() / 2; ++i)
        if (std::find(leave.begin(), leave.end(), std::int32_t(i)) == leave.end())
            kept.insert(kept.end(), {points[2 * i], points[2 * i + 1]});
    return kept;
}

TEST(RobustFit, FindsExactlyTheGrossErrorsOfAHalfCircleWhereThePlainFitFails)
{
    // 12 of 30 points (40 %) 5 to 50 cm off a circle of 10 m measured to 2 mm.
    const Truth truth;
    const std::vector<std::int32_t> gross = {0, 2, 5, 7, 9, 12, 14, 17, 21, 24, 26, 29};
    const std::vector<double> points = HalfCircle(truth, 30, 0.002, gross, 11);

    FitSettings plainSettings;
    plainSettings.method = FitMethod::Orthogonal;
    plainSettings.aprioriSigma = 0.002;
    const FitResult plain = Fit(points, Circle, 1, plainSettings);
    ASSERT_TRUE(plain.Solved());

    struct Case {
        RobustMethod method;
        Reweighting reweight;
        double sigma; // 1: the threshold is estimated from the points
    };
    const Case cases[] = {
        {RobustMethod::Msac, Reweighting::None, 0.002},  {RobustMethod::Lmeds, Reweighting::None, 0.002},
        {RobustMethod::Msac, Reweighting::Huber, 0.002}, {RobustMethod::Lmeds, Reweighting::Danish, 0.002},
        {RobustMethod::Msac, Reweighting::None, 1},      {RobustMethod::Lmeds, Reweighting::None, 1},
        {RobustMethod::Msac, Reweighting::Danish, 1},    {RobustMethod::None, Reweighting::Danish, 0.002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(RobustMethodName(c.method)) + " " + ReweightingName(c.reweight) + " " +
                     std::to_string(c.sigma));
        const FitResult fit = Fit(points, Circle, 1, Robust(c.method, c.reweight, c.sigma));
        ASSERT_TRUE(fit.Solved());
        EXPECT_TRUE(fit.RobustMade());
        EXPECT_EQ(fit.Rejected(), gross);
        EXPECT_TRUE(WithinTwoSigma(fit, fit, truth));
        // The plain fit is as far off as the gross errors take it, its
        // standard deviations blown up with them.
        EXPECT_FALSE(WithinTwoSigma(plain, fit, truth));
        EXPECT_EQ(fit.DegreesOfFreedom(), 30 - 12 - 3);
        // The threshold: 3.29 sigma, given or estimated (about 2 mm).
        EXPECT_GT(fit.RobustThreshold(), 3.29 * 0.0012);
        EXPECT_LT(fit.RobustThreshold(), 3.30 * 0.0030);
    }
}

TEST(RobustFit, ThreeGrossErrorsTwoOfThemNeighboursRejectNoGoodPoint)
{
    // Line, circle and ellipse, each with 3 cm to 40 cm errors at points 10,
    // 11 and 20 of 30, measured to 2 mm.
    const std::vector<std::int32_t> gross = {10, 11, 20};
    const double offsets[] = {0.4, -0.03, 0.15};
    for (FitShape shape : {Line, Circle, Ellipse}) {
        SCOPED_TRACE(int(shape));
        Noise noise(5 + std::uint64_t(shape));
        std::vector<double> points;
        for (int i = 0; i < 30; ++i) {
            double x = 0, y = 0, nx = 0, ny = 0;
            const double t = 1.5 * kPi * i / 29.0;
            if (shape == Line) {
                x = 100 + 2.0 * i, y = 50 + 0.5 * x, nx = -0.5 / std::sqrt(1.25), ny = 1 / std::sqrt(1.25);
            } else if (shape == Circle) {
                x = 20 + 8 * std::cos(t), y = -3 + 8 * std::sin(t), nx = std::cos(t), ny = std::sin(t);
            } else {
                // Semi-axes 12 and 5 turned by 0.4; the offset along the
                // normal of the unturned frame.
                const double u = 12 * std::cos(t), w = 5 * std::sin(t);
                const double gu = std::cos(t) / 12, gw = std::sin(t) / 5, g = std::hypot(gu, gw);
                x = 7 + u * std::cos(0.4) - w * std::sin(0.4);
                y = 9 + u * std::sin(0.4) + w * std::cos(0.4);
                nx = (gu * std::cos(0.4) - gw * std::sin(0.4)) / g;
                ny = (gu * std::sin(0.4) + gw * std::cos(0.4)) / g;
            }
            const auto at = std::find(gross.begin(), gross.end(), i);
            if (at != gross.end()) {
                x += offsets[at - gross.begin()] * nx;
                y += offsets[at - gross.begin()] * ny;
            }
            points.insert(points.end(), {x + noise.Normal(0.002), y + noise.Normal(0.002)});
        }
        for (RobustMethod method : {RobustMethod::Msac, RobustMethod::Lmeds}) {
            for (double sigma : {0.002, 1.0}) {
                const FitResult fit = Fit(points, shape, 1, Robust(method, Reweighting::None, sigma));
                ASSERT_TRUE(fit.Solved()) << fit.Message();
                EXPECT_EQ(fit.Rejected(), gross) << RobustMethodName(method) << " " << sigma;
            }
        }
    }
}

std::vector<std::uint64_t> Bits(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
    return bits;
}

TEST(RobustFit, AnEstimatedThresholdKeepsToTheNoiseAtSurveyCoordinates)
{
    // Half a millimetre of noise 5.7e6 m from the origin, three points
    // 4 mm (8 sigma) off: the threshold estimated from the points, some
    // 1.6 mm, finds them, whatever the coordinates' size.
    const Truth truth;
    std::vector<double> points = HalfCircle(truth, 30, 0.0005, {}, 31);
    for (int i : {3, 15, 27}) {
        const double angle = kPi * i / 29.0;
        points[2 * i] += 0.004 * std::cos(angle);
        points[2 * i + 1] += 0.004 * std::sin(angle);
    }
    for (RobustMethod method : {RobustMethod::Msac, RobustMethod::Lmeds}) {
        const FitResult fit = Fit(points, Circle, 1, Robust(method, Reweighting::None, 1));
        ASSERT_TRUE(fit.Solved());
        EXPECT_EQ(fit.Rejected(), (std::vector<std::int32_t>{3, 15, 27})) << RobustMethodName(method);
        EXPECT_LT(fit.RobustThreshold(), 0.0025);
    }
}

TEST(RobustFit, SameBitsOnAnyNumberOfThreads)
{
    // Beyond the 4096 points of the search's working set and over several
    // blocks of the final classification.
    const Truth truth;
    std::vector<std::int32_t> gross;
    for (std::int32_t i = 3; i < 40000; i += 7)
        gross.push_back(i);
    const std::vector<double> points = HalfCircle(truth, 40000, 0.002, gross, 3);
    for (RobustMethod method : {RobustMethod::Msac, RobustMethod::Lmeds}) {
        FitSettings settings = Robust(method, Reweighting::Huber, 1);
        settings.seed = 77;
        settings.threads = 1;
        const FitResult one = Fit(points, Circle, 1, settings);
        ASSERT_TRUE(one.Solved());
        // Every gross error, and of the 34,285 good points about the 0.1 %
        // beyond the outlier test's 3.29 sigma.
        std::vector<std::int32_t> good;
        std::set_difference(one.Rejected().begin(), one.Rejected().end(), gross.begin(), gross.end(),
                            std::back_inserter(good));
        EXPECT_EQ(one.Rejected().size(), gross.size() + good.size());
        EXPECT_LT(good.size(), 70u);
        for (int threads : {2, 8}) {
            settings.threads = threads;
            const FitResult many = Fit(points, Circle, 1, settings);
            EXPECT_EQ(Bits(many.Solution()), Bits(one.Solution())) << threads;
            EXPECT_EQ(Bits(many.Residuals()), Bits(one.Residuals())) << threads;
            EXPECT_EQ(many.Rejected(), one.Rejected()) << threads;
            EXPECT_EQ(Bits({many.RobustThreshold()}), Bits({one.RobustThreshold()})) << threads;
            EXPECT_EQ(many.Report(), one.Report()) << threads;
        }
    }
}

TEST(RobustFit, SeedsAgreeOnCleanData)
{
    // Without gross errors any seed keeps the same points (and, at 3.29
    // sigma, very nearly all of them).
    const std::vector<double> points = HalfCircle(Truth(), 60, 0.002, {}, 21);
    const FitResult first = Fit(points, Circle, 1, Robust(RobustMethod::Msac, Reweighting::None, 0.002));
    ASSERT_TRUE(first.Solved());
    EXPECT_LE(first.Rejected().size(), 1u);
    for (std::uint64_t seed : {2ull, 3ull, 1234567ull, 18446744073709551615ull})
        for (RobustMethod method : {RobustMethod::Msac, RobustMethod::Lmeds}) {
            FitSettings settings = Robust(method, Reweighting::None, 0.002);
            settings.seed = seed;
            EXPECT_EQ(Fit(points, Circle, 1, settings).Rejected(), first.Rejected()) << seed;
        }
}

TEST(RobustFit, IsThePlainFitOfTheKeptPointsWithTheRejectedOnesMeasuredFromIt)
{
    const Truth truth;
    const std::vector<std::int32_t> gross = {1, 4, 8, 13, 19};
    const std::vector<double> points = HalfCircle(truth, 25, 0.002, gross, 8);
    for (FitMethod method : {FitMethod::Orthogonal, FitMethod::Condition}) {
        SCOPED_TRACE(int(method));
        FitSettings settings = Robust(RobustMethod::Msac, Reweighting::None, 0.002);
        settings.method = method;
        const FitResult fit = Fit(points, Circle, 1, settings);
        ASSERT_TRUE(fit.Solved());
        ASSERT_EQ(fit.Rejected(), gross);

        FitSettings plainSettings = settings;
        plainSettings.robust = RobustMethod::None;
        const FitResult plain = Fit(Without(points, gross), Circle, 1, plainSettings);
        ASSERT_TRUE(plain.Solved());
        EXPECT_EQ(Bits(fit.Solution()), Bits(plain.Solution()));
        EXPECT_EQ(Bits(fit.StdDevs()), Bits(plain.StdDevs()));
        EXPECT_EQ(fit.Variance(), plain.Variance());
        // The report is the kept points' report, then the robust lines.
        // (up to the point numbers, which are the kept points' there).
        const std::size_t numbered = std::min(plain.Report().find("Largest"), plain.Report().size());
        EXPECT_EQ(fit.Report().compare(0, numbered, plain.Report(), 0, numbered), 0);

        // Every point's residual by its definition: the orthogonal distance
        // |p - c| - r, or the condition's (x - xc)^2 + (y - yc)^2 - r^2.
        ASSERT_EQ(fit.Residuals().size(), 25u);
        ASSERT_EQ(fit.Redundancy().size(), 25u);
        const std::vector<double>& u = fit.Solution();
        for (std::size_t i = 0; i < 25; ++i) {
            const double dx = points[2 * i] - u[0], dy = points[2 * i + 1] - u[1];
            const double expected = method == FitMethod::Orthogonal ? std::hypot(dx, dy) - u[2]
                                                                    : dx * dx + dy * dy - u[2] * u[2];
            EXPECT_NEAR(fit.Residuals()[i], expected, 1e-6 * std::max(1.0, std::fabs(expected))) << i;
            const bool rejected = std::find(gross.begin(), gross.end(), std::int32_t(i)) != gross.end();
            if (rejected) {
                EXPECT_EQ(fit.Redundancy()[i], 0) << i;
                EXPECT_TRUE(std::isnan(fit.StandardizedResiduals()[i])) << i;
            }
        }
        // The adjusted points of the rejected ones lie on the circle.
        for (std::int32_t i : gross)
            EXPECT_NEAR(std::hypot(fit.Adjusted()[2 * i] - u[0], fit.Adjusted()[2 * i + 1] - u[1]), u[2], 1e-9);
    }
}

TEST(RobustFit, ReportNamesThePointsInTheirOwnNumbering)
{
    // One point 2 m off is rejected; one 3 cm off (15 sigma) stays within
    // the given threshold of 1 m, and the outlier test then flags it: point
    // 18 of all the points, not of the kept ones.
    const Truth truth;
    std::vector<double> points = HalfCircle(truth, 30, 0.002, {}, 4);
    points[2 * 4] += 2;
    points[2 * 17 + 1] += 0.03;
    FitSettings settings = Robust(RobustMethod::Msac, Reweighting::None, 0.002);
    settings.robustThreshold = 1;
    const FitResult fit = Fit(points, Circle, 1, settings);
    ASSERT_TRUE(fit.Solved());
    EXPECT_EQ(fit.Rejected(), std::vector<std::int32_t>{4});
    EXPECT_EQ(fit.Outliers(), std::vector<std::int32_t>{17});
    EXPECT_NE(fit.Report().find("(point 18)"), std::string::npos) << fit.Report();
    EXPECT_NE(fit.Report().find("Outlier: point 18 "), std::string::npos);
    EXPECT_NE(fit.Report().find("Rejected: point 5 "), std::string::npos);
    EXPECT_NE(fit.Report().find("Inlier threshold                   1.000000\n"), std::string::npos);
    EXPECT_NE(fit.Report().find("Consensus method                   msac\nReweighting                        none\n"
                                "Seed                               1\nSamples drawn                      35\n"),
              std::string::npos)
        << fit.Report();
}

TEST(RobustFit, ReportListsAtMostFiftyRejectedPoints)
{
    // 60 of 200 points of a line 1 to 3 m off.
    std::vector<double> points;
    Noise noise(9);
    for (int i = 0; i < 200; ++i) {
        const double gross = i % 10 < 3 ? 1 + 2 * noise.Uniform() : 0;
        points.insert(points.end(), {double(i), 3 + 0.25 * i + gross + noise.Normal(0.01)});
    }
    const FitResult fit = Fit(points, Line, 1, Robust(RobustMethod::Lmeds, Reweighting::None, 0.01));
    ASSERT_TRUE(fit.Solved());
    ASSERT_EQ(fit.Rejected().size(), 60u);
    const std::vector<std::string> lines = fit.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Rejected: point ", 0) == 0; }),
              50);
    EXPECT_EQ(lines.back(), "and 10 more");
    EXPECT_NE(fit.Report().find("Points rejected                    60\n"), std::string::npos);
    EXPECT_NE(fit.Report().find("Points kept                        140\n"), std::string::npos);
    // At verbosity 0 the report is still the unknowns alone.
    const FitResult quiet = Fit(points, Line, 0, Robust(RobustMethod::Lmeds, Reweighting::None, 0.01));
    EXPECT_EQ(quiet.Lines().size(), 2u);
}

TEST(RobustFit, DegenerateAndTinyInputsEndInTheAdjustmentsOwnAnswer)
{
    // Too few points, all on one line for a circle, all the same: no crash,
    // the plain adjustment's failure with its status.
    const std::vector<double> collinear = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    const std::vector<double> same = {1, 1, 1, 1, 1, 1, 1, 1};
    const FitSettings settings = Robust(RobustMethod::Msac, Reweighting::Danish, 1);
    EXPECT_FALSE(Fit({}, Circle, 1, settings).Solved());
    EXPECT_FALSE(Fit({1, 2, 3, 4}, Circle, 1, settings).Solved());
    EXPECT_FALSE(Fit(collinear, Circle, 1, settings).Solved());
    EXPECT_FALSE(Fit(same, Ellipse, 1, settings).Solved());
    // Exact points: nothing rejected, whatever the automatic threshold.
    std::vector<double> exact;
    for (int i = 0; i < 12; ++i)
        exact.insert(exact.end(), {double(i), 2.0 * i - 5});
    const FitResult line = Fit(exact, Line, 1, Robust(RobustMethod::Msac, Reweighting::Huber, 1));
    ASSERT_TRUE(line.Solved());
    EXPECT_TRUE(line.Rejected().empty());
}

TEST(RobustFit, SettingsCheckTheThresholdAndLeaveTheDefaultFitAlone)
{
    FitSettings settings;
    EXPECT_FALSE(settings.RobustWanted());
    EXPECT_FALSE(Fit({0, 0, 1, 1, 2, 2.5}, Line, 1, settings).RobustMade());
    for (double bad : {-1.0, std::nan(""), HUGE_VAL}) {
        settings.robustThreshold = bad;
        FitSettings::Field at = FitSettings::Field::None;
        EXPECT_FALSE(settings.IsValid(nullptr, &at));
        EXPECT_EQ(at, FitSettings::Field::RobustThreshold);
    }
    settings.robustThreshold = 0.5;
    EXPECT_TRUE(settings.IsValid(nullptr));
    FitSettings other = settings;
    other.seed = 2;
    EXPECT_NE(other, settings);
}

} // namespace

namespace {

TEST(RobustConsensus, MinimalFiguresPassThroughTheirSample)
{
    // Points taken from known figures give those figures back.
    struct Case {
        FitShape shape;
        double truth[5];
    };
    const Case cases[] = {
        {Line, {-0.75, 4, 0, 0, 0}},
        {Circle, {412345.5, 5712345.25, 12.5, 0, 0}},
        {Ellipse, {-3, 8, 9, 4, 0.7}},
        {Ellipse, {100, -50, 2, 6, 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shape));
        std::vector<double> points;
        const double angles[] = {0.3, 1.4, 2.2, 3.9, 5.1};
        for (double t : angles) {
            if (c.shape == Line)
                points.insert(points.end(), {t * 10, c.truth[0] * t * 10 + c.truth[1]});
            else if (c.shape == Circle)
                points.insert(points.end(),
                              {c.truth[0] + c.truth[2] * std::cos(t), c.truth[1] + c.truth[2] * std::sin(t)});
            else {
                const double u = c.truth[2] * std::cos(t), w = c.truth[3] * std::sin(t);
                points.insert(points.end(), {c.truth[0] + u * std::cos(c.truth[4]) - w * std::sin(c.truth[4]),
                                             c.truth[1] + u * std::sin(c.truth[4]) + w * std::cos(c.truth[4])});
            }
        }
        const std::int32_t sample[5] = {0, 1, 2, 3, 4};
        double u[5] = {0, 0, 0, 0, 0};
        ASSERT_TRUE(MinimalFigure(c.shape, points.data(), sample, u));
        const FigureDistance distance(c.shape, u);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(distance(points[2 * i], points[2 * i + 1]), 0, 1e-9);
        // An ellipse is the same with its semi-axes swapped and turned a
        // quarter, or turned a half: compare the larger axis and its angle.
        double truth[5];
        std::copy(c.truth, c.truth + 5, truth);
        for (double* e : {truth, u})
            if (c.shape == Ellipse && e[3] > e[2]) {
                std::swap(e[2], e[3]);
                e[4] += kPi / 2;
            }
        const std::size_t checked = c.shape == Ellipse ? 4 : c.shape == Circle ? 3 : 2;
        for (std::size_t j = 0; j < checked; ++j)
            EXPECT_NEAR(u[j], truth[j], 1e-9 * std::max(1.0, std::fabs(truth[j]))) << j;
        if (c.shape == Ellipse)
            EXPECT_NEAR(std::remainder(u[4] - truth[4], kPi), 0, 1e-9);
    }
    // Samples that determine no figure.
    const std::vector<double> collinear = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    const std::vector<double> vertical = {1, 0, 1, 5};
    const std::vector<double> hyperbola = {1, 0, -1, 0, 1.25, 0.75, -1.25, 0.75, 1.25, -0.75};
    const std::int32_t sample[5] = {0, 1, 2, 3, 4};
    double u[5];
    EXPECT_FALSE(MinimalFigure(Line, vertical.data(), sample, u));
    EXPECT_FALSE(MinimalFigure(Circle, collinear.data(), sample, u));
    EXPECT_FALSE(MinimalFigure(Ellipse, collinear.data(), sample, u));
    EXPECT_FALSE(MinimalFigure(Ellipse, hyperbola.data(), sample, u));
}

TEST(RobustConsensus, ScoresIgnoreHowFarTheGrossErrorsAre)
{
    // A line of 20 points, and 10 more far along it and 5 m to one side:
    // the least-squares sum prefers a sample of one point of each group,
    // nearly through all ten; the truncated cost and the median pick one on
    // the good points, before any refinement.
    Noise noise(17);
    std::vector<double> points;
    for (int i = 0; i < 30; ++i) {
        const double x = i < 20 ? i : 80 + i, gross = i < 20 ? 0 : 5;
        points.insert(points.end(), {x, 2 + 0.5 * x + gross + noise.Normal(0.002)});
    }
    for (RobustMethod method : {RobustMethod::Msac, RobustMethod::Lmeds}) {
        const ConsensusOutcome c =
            ConsensusSearch(Line, points.data(), 30, method, 3.29 * 0.002, 3.29, 1, 1);
        ASSERT_TRUE(c.found);
        EXPECT_EQ(c.samples, 17u);
        const FigureDistance distance(Line, c.unknowns);
        for (int i = 0; i < 30; ++i) {
            const double d = std::fabs(distance(points[2 * i], points[2 * i + 1]));
            if (i >= 20)
                EXPECT_GT(d, 4.0) << i;
            else
                EXPECT_LT(d, 0.02) << i;
        }
        EXPECT_GT(c.scale, 0.0005);
        EXPECT_LT(c.scale, 0.006);
    }
    EXPECT_EQ(ConsensusSampleCount(Circle), 35u);
    EXPECT_EQ(ConsensusSampleCount(Ellipse), 146u);
}

} // namespace
