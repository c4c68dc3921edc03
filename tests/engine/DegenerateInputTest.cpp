// Inputs that determine no figure end in a "No solution." line at every
// verbosity, never in a "solution" made of non-numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/engine/ReportTestSupport.h"

namespace {

// Feeds hand-made and seeded point sets through RunFit and compares the run it returns with what
// is expected. The first test pins the exact last line and status of finite but degenerate inputs,
// the second puts an infinity among the coordinates, and the third fits the same noisy figures
// twice, near the origin and shifted far away. The message constants are compared whole, so a
// change of wording in the engine has to be repeated here.
const std::string kNotFinite =
    "No solution. Degenerate input points (the adjustment produced values that are not finite).";
const std::string kSingular = "No solution. Cannot invert matrix.";
const std::string kCollapse =
    "No solution. The ellipse degenerates (its semi-axes shrink towards zero): these points "
    "do not determine an ellipse.";

// About a third of an ellipse's arc with a little noise.
std::vector<double> PartialArc()
{
    // The fixed seed keeps the points the same from run to run. Angles go from 0 to 39 * 2/39 = 2
    // radians, about 115 degrees, and only y gets noise.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    std::vector<double> points;
    for (int k = 0; k < 40; ++k) {
        const double phi = k * (2.0 / 39.0);
        points.push_back(50 * std::cos(phi));
        points.push_back(25 * std::sin(phi) + noise(random));
    }
    return points;
}

TEST(DegenerateInput, EndsInItsNoSolutionLine)
{
    struct Case {
        const char* name;
        FitShape shape;
        std::vector<double> points;
        std::string line;
        FitStatus status;
    };
    // In the first case the five points have their mean at (0, 0), which is also the fifth point.
    // Sharing one y and sharing one x are separate cases because they end in different statuses.
    const Case cases[] = {
        {"circle point on the first centre", Circle, {-1, 0, 1, 0, 0, 1, 0, -1, 0, 0}, kNotFinite,
         FitStatus::NotFinite},
        {"circle points all coincide", Circle, {2, 3, 2, 3, 2, 3, 2, 3}, kNotFinite, FitStatus::NotFinite},
        {"ellipse points share one y", Ellipse, {0, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1}, kNotFinite,
         FitStatus::NotFinite},
        {"ellipse points all coincide", Ellipse, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, kNotFinite,
         FitStatus::NotFinite},
        {"ellipse points share one x", Ellipse, {1, 0, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5}, kSingular,
         FitStatus::Singular},
        {"ellipse on a third of its arc", Ellipse, PartialArc(), kCollapse, FitStatus::Rejected},
    };
    for (const auto& c : cases) {
        for (int verbosity : {-1, 0, 1, 2, 3}) {
            const auto run = RunFit(c.shape, c.points, verbosity);
            EXPECT_FALSE(run.solved) << c.name << " at verbosity " << verbosity;
            // Must stay an ASSERT: the lines below call back(), which is undefined on an empty
            // vector.
            ASSERT_FALSE(run.lines.empty()) << c.name;
            EXPECT_EQ(run.lines.back(), c.line) << c.name << " at verbosity " << verbosity;
            EXPECT_EQ(run.result.status, c.status) << c.name;
            EXPECT_EQ(run.result.message, c.line) << c.name;
            EXPECT_EQ(run.result.pointCount, 0) << c.name;
            EXPECT_EQ(run.result.residuals, nullptr) << c.name;
            for (const auto& line : run.lines) {
                // Compares addresses, not text, so an earlier line with the same wording as the
                // last is still caught; this needs the loop variable to be a reference.
                if (&line != &run.lines.back()) {
                    // rfind with position 0 can match only at the start of the line, so npos means
                    // the line does not begin with these words.
                    EXPECT_EQ(line.rfind("No solution.", 0), std::string::npos) << c.name;
                }
            }
        }
    }
}

TEST(DegenerateInput, NonFiniteCoordinatesAreNoSolution)
{
    const double inf = HUGE_VAL;
    for (FitShape shape : {Line, Circle, Ellipse}) {
        std::vector<double> points = {0, 0, 1, 2, 2, 1, 3, 5, 4, 3, 5, 8, 6, 1};
        // Index 3 is the y of the second point: (1, 2) becomes (1, inf).
        points[3] = inf;
        const auto run = RunFit(shape, points, 1);
        EXPECT_FALSE(run.solved) << shape;
        EXPECT_EQ(run.result.residuals, nullptr);
    }
}

// Points with eastings and northings of survey size fit as well as the same
// points near the origin.
TEST(SurveyCoordinates, FitLikeThePointsNearTheOrigin)
{
    const double east = 500000, north = 5000000;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);

    struct Case {
        FitShape shape;
        std::vector<double> local;
    };
    std::vector<double> circle, ellipse;
    for (int k = 0; k < 36; ++k) {
        const double phi = k * 10 * 3.141592653589793 / 180;
        circle.push_back(120 * std::cos(phi) + noise(random));
        circle.push_back(120 * std::sin(phi) + noise(random));
        const double u = 150 * std::cos(phi), w = 60 * std::sin(phi);
        // Turns the axis-aligned point (u, w) by 0.7 radians before adding noise.
        ellipse.push_back(u * std::cos(0.7) - w * std::sin(0.7) + noise(random));
        ellipse.push_back(u * std::sin(0.7) + w * std::cos(0.7) + noise(random));
    }
    // No line here: its unknowns are a gradient and an intercept, which do not move by east and
    // north as a centre does.
    for (const Case& c : {Case{Circle, circle}, Case{Ellipse, ellipse}}) {
        std::vector<double> shifted = c.local;
        for (std::size_t i = 0; i < shifted.size(); i += 2) {
            shifted[i] += east;
            shifted[i + 1] += north;
        }
        const auto near = RunFit(c.shape, c.local);
        const auto far = RunFit(c.shape, shifted);
        ASSERT_TRUE(near.solved && far.solved) << c.shape;
        EXPECT_EQ(far.result.iterations, near.result.iterations) << c.shape;
        const int unknowns = near.result.unknownCount;
        for (int j = 0; j < unknowns; ++j) {
            double expected = near.Unknown(j);
            if (j == 0)
                expected += east;
            if (j == 1)
                expected += north;
            // The centre's tolerance follows the figure's size, not its coordinates: with a radius
            // near 120 it is about 1.2e-4, whereas a northing of 5000000 would allow 5.
            const double scale = j < 2 ? std::fabs(near.Unknown(2)) : std::fabs(expected);
            EXPECT_NEAR(far.Unknown(j), expected, 1e-6 * scale) << c.shape << " unknown " << j;
        }
    }
}

} // namespace
