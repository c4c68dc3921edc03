/*
 * Checks the straight-line fit from flat x, y pairs through to its report text and result fields.
 * Most tests call RunFit, whose run carries the report lines, the solved flag, the unknowns, the
 * residuals and the adjusted points. Two build the engine with CreateBestFit on their own stream,
 * because they look at the result after a throw or at the stream after a solve. Unknown 0 is the
 * gradient and unknown 1 the intercept.
 */
#include "engine/models/BestFitLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tests/engine/ReportTestSupport.h"

namespace {

// These lie exactly on y = 2x + 1, so residuals and variance are zero and the report text can be
// compared literally.
const std::vector<double> kFivePoints = {0, 1, 1, 3, 2, 5, 3, 7, 4, 9};

TEST(BestFitLine, FivePointReportAtEachVerbosity)
{
    const std::vector<std::string> verbosity3 = {
        "Observations:    [5,2]((0,1),(1,3),(2,5),(3,7),(4,9))",
        "Provisionals:    [2,1]((2),(1))",
        "l-matrix:        [5,1]((0),(0),(0),(0),(0))",
        "Iter. solution   [2,1]((0),(0))",
        "Iter adj unknowns[2,1]((2),(1))",
        "Residuals:       [5,1]((0),(0),(0),(0),(0))",
        "Adj. observations[5,2]((0,1),(1,3),(2,5),(3,7),(4,9))",
        "Global check:    [5](0,0,0,0,0)",
        "Global check of the adjustment     ***PASSES***",
        "Check of the evaluated unknowns    ***PASSES***",
        "Number of observations             5",
        "Number of unknowns                 2",
        "Degrees of freedom                 3",
        "Iterations until convergence       1",
        "Variance                           0.000000",
        "Std. dev. observation unit weight  0.000000",
        "***********************************",
        "Adj. line gradient                 2.000000",
        "Adj. line Y-intercept              1.000000",
    };
    std::vector<std::string> verbosity2 = verbosity3;
    // Drops indices 3 and 4, the two per-iteration lines; this and the offset 8 below depend on
    // the order of verbosity3.
    verbosity2.erase(verbosity2.begin() + 3, verbosity2.begin() + 5);
    const std::vector<std::string> verbosity1(verbosity3.begin() + 8, verbosity3.end());

    EXPECT_EQ(RunFit(Line, kFivePoints, 3).lines, verbosity3);
    // Levels above 3 add nothing further.
    EXPECT_EQ(RunFit(Line, kFivePoints, 7).lines, verbosity3);
    EXPECT_EQ(RunFit(Line, kFivePoints, 2).lines, verbosity2);
    EXPECT_EQ(RunFit(Line, kFivePoints, 1).lines, verbosity1);
    EXPECT_EQ(RunFit(Line, kFivePoints, 0).lines, (std::vector<std::string>{"2", "1"}));

    // A negative level silences the report, but the fit is still made.
    const auto silent = RunFit(Line, kFivePoints, -1);
    EXPECT_TRUE(silent.solved);
    EXPECT_TRUE(silent.lines.empty());
}

TEST(BestFitLine, ThreePointLeastSquares)
{
    const auto run = RunFit(Line, {0, 0, 1, 0, 2, 3});
    ASSERT_TRUE(run.solved);
    // Both means are 1, so the gradient is Sxy / Sxx = 3 / 2 and the intercept 1 - 1.5 = -0.5.
    EXPECT_NEAR(run.Unknown(0), 1.5, 1e-12);
    EXPECT_NEAR(run.Unknown(1), -0.5, 1e-12);
    // Residuals are adjusted minus observed y: at x = 1 the line gives 1 and the point has 0,
    // hence +1.
    EXPECT_NEAR(run.Residual(0), -0.5, 1e-12);
    EXPECT_NEAR(run.Residual(1), 1.0, 1e-12);
    EXPECT_NEAR(run.Residual(2), -0.5, 1e-12);
    EXPECT_EQ(run.result.degreesOfFreedom, 1);
    // (0.25 + 1 + 0.25) / 1 degree of freedom.
    EXPECT_NEAR(run.result.variance, 1.5, 1e-12);
    EXPECT_NEAR(run.result.stdDev, std::sqrt(1.5), 1e-12);

    // Adjusted points keep their x exactly and lie on the line.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run.adjusted[2 * i], double(i));
        EXPECT_NEAR(run.adjusted[2 * i + 1], 1.5 * i - 0.5, 1e-12);
    }
}

TEST(BestFitLine, DescendingLineStartsAscendingAndNeedsTwoIterations)
{
    const auto run = RunFit(Line, {0, 1, 1, -1, 2, -3, 3, -5, 4, -7}, 2);
    ASSERT_TRUE(run.solved);
    // The start rises although the data fall: 2 is the y range 8 over the x range 4, and -7 the
    // lowest y, taken at x = 0.
    EXPECT_EQ(run.lines[1], "Provisionals:    [2,1]((2),(-7))");
    EXPECT_EQ(run.result.iterations, 2);
    EXPECT_NEAR(run.Unknown(0), -2, 1e-12);
    EXPECT_NEAR(run.Unknown(1), 1, 1e-12);
}

TEST(BestFitLine, AllXEqualThrowsWithTheReportSoFar)
{
    for (const auto& points : {std::vector<double>{5, 1, 5, 2, 5, 3}, std::vector<double>{5, 1, 5, 1, 5, 1}}) {
        std::ostringstream report;
        auto engine = CreateBestFit(Line, report);
        auto input = points;
        FitData request;
        request.pointCount = 3;
        request.points = input.data();
        request.verbosity = 2;
        FitData result;
        try {
            engine->Solve(request, result);
            // Reached only if Solve returns normally.
            FAIL() << "expected std::out_of_range";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "division by zero");
        }
        EXPECT_EQ(SplitLines(report.str()).size(), 1u);
        // The status is set before the throw, while the point count is still 0.
        EXPECT_EQ(result.pointCount, 0);
        EXPECT_EQ(result.status, FitStatus::SameX);
    }
}

TEST(BestFitLine, XThatDiffersOnlyByRoundingPassesTheExactTest)
{
    // The exact test lets these points through to a provisional gradient of
    // about 2e12; their normal matrix then has an exactly zero pivot, which
    // ends the fit as a singular matrix rather than as the exception.
    const auto run = RunFit(Line, {5, 1, 5 + 1e-12, 2, 5, 3});
    EXPECT_FALSE(run.solved);
    EXPECT_EQ(run.result.status, FitStatus::Singular);
    // Must be fatal, since back() on an empty vector is undefined.
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines.back(), "No solution. Cannot invert matrix.");
}

TEST(BestFitLine, FixedPointStaysSetOnTheCallersStream)
{
    std::ostringstream report;
    auto engine = CreateBestFit(Line, report);
    std::vector<double> points = kFivePoints;
    FitData request;
    request.pointCount = 5;
    request.points = points.data();
    FitData result;
    ASSERT_TRUE(engine->Solve(request, result));
    // Empties the text but keeps the format flags; a default stream would print 0.5 as "0.5".
    report.str("");
    report << 0.5;
    EXPECT_EQ(report.str(), "0.500000");
}

} // namespace
