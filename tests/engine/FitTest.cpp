// The one entry above the engine: the settings' check, and Fit, which never
// throws and returns everything in one record with what it was asked.
#include "engine/Fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/FitObserver.h"

namespace {

// Runs the settings' validation, then whole fits through Fit, and checks the record that comes
// back. Validation is tested alone by setting one field or several out of range and reading back
// the field and message reported. The fits go from bad input through good data to cancelled runs,
// each judged by the result's accessors against expected values set out in the tests. Several
// tests reuse one settings object and change a switch between calls, so the order of those changes
// decides what each later fit is asked.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(FitSettings, IsValidNamesTheFirstFieldAtFaultAndWhy)
{
    // The messages are compared word for word, so a change in the wording of a settings message
    // has to be made here too.
    const std::string sigma = "The a priori standard deviation must be a number greater than 0.";
    const std::string alpha = "The significance must be a number between 0 and 1, such as 0.05.";
    const std::string alpha0 =
        "The significance of the outlier test must be a number between 0 and 1, such as 0.001.";
    struct Case {
        double aprioriSigma, alpha, alphaOutlier;
        int threads;
        FitSettings::Field field;
        std::string why;
    };
    using F = FitSettings::Field;
    // The limits themselves are refused: 0 and 1 fail for a significance while 1e-300 and 0.999
    // pass. Infinity is greater than 0, so a plain sign test would accept it as a standard
    // deviation, yet it must be refused. The last two rows put several fields out of range and
    // expect just the first to be named.
    const Case cases[] = {
        {1, 0.05, 0.001, 0, F::None, ""},
        {1e-300, 1e-300, 1e-300, 64, F::None, ""},
        {0.5, 0.999, 0.999, 1, F::None, ""},
        {0, 0.05, 0.001, 0, F::AprioriSigma, sigma},
        {-1, 0.05, 0.001, 0, F::AprioriSigma, sigma},
        {kInf, 0.05, 0.001, 0, F::AprioriSigma, sigma},
        {kNaN, 0.05, 0.001, 0, F::AprioriSigma, sigma},
        {1, 0, 0.001, 0, F::Alpha, alpha},
        {1, 1, 0.001, 0, F::Alpha, alpha},
        {1, kNaN, 0.001, 0, F::Alpha, alpha},
        {1, 0.05, 0, 0, F::AlphaOutlier, alpha0},
        {1, 0.05, 1, 0, F::AlphaOutlier, alpha0},
        {1, 0.05, -0.001, 0, F::AlphaOutlier, alpha0},
        {1, 0.05, kNaN, 0, F::AlphaOutlier, alpha0},
        {1, 0.05, 0.001, -1, F::Threads, "The number of threads must be 0 (one per core) or more."},
        // Several at fault: the first in the record's order.
        {0, 2, 2, -1, F::AprioriSigma, sigma},
        {1, 2, 2, 0, F::Alpha, alpha},
    };
    for (const Case& c : cases) {
        // std::to_string prints six decimals, so the row of 1e-300 values shows as 0.000000 in a
        // failure trace.
        SCOPED_TRACE(std::to_string(c.aprioriSigma) + " " + std::to_string(c.alpha) + " " +
                     std::to_string(c.alphaOutlier) + " " + std::to_string(c.threads));
        FitSettings settings;
        settings.aprioriSigma = c.aprioriSigma;
        settings.alpha = c.alpha;
        settings.alphaOutlier = c.alphaOutlier;
        settings.threads = c.threads;
        // Both outputs start with values a valid record would not produce, which shows how they
        // are treated differently: on success the text stays "untouched", while the field is
        // overwritten with None.
        std::string why = "untouched";
        FitSettings::Field at = F::Threads;
        EXPECT_EQ(settings.IsValid(&why, &at), c.field == F::None);
        EXPECT_EQ(at, c.field);
        EXPECT_EQ(why, c.field == F::None ? "untouched" : c.why);
        // The text pointer may be null and the field pointer left out; the verdict must not depend
        // on either.
        EXPECT_EQ(settings.IsValid(nullptr), c.field == F::None);
    }

    // The power of the outlier test, checked after the others.
    const std::string power = "The power of the outlier test must be a number between 0 and 1, such as 0.80.";
    // Every ordered comparison with NaN is false, so a check that looks for power <= 0 or power >=
    // 1 would let it through. The check has to demand that the value lies inside the range.
    for (const double beta0 : {0.0, 1.0, -0.2, 1.5, kNaN, kInf}) {
        SCOPED_TRACE(beta0);
        FitSettings settings;
        settings.power = beta0;
        std::string why;
        FitSettings::Field at = F::None;
        EXPECT_FALSE(settings.IsValid(&why, &at));
        EXPECT_EQ(at, F::Power);
        EXPECT_EQ(why, power);
        // The power is still out of range here, so naming Alpha proves that the significance is
        // looked at before the power.
        settings.alpha = 2;
        EXPECT_FALSE(settings.IsValid(&why, &at));
        EXPECT_EQ(at, F::Alpha);
    }
    for (const double beta0 : {0.5, 0.8, 0.999, 1e-9}) {
        FitSettings settings;
        settings.power = beta0;
        EXPECT_TRUE(settings.IsValid(nullptr)) << beta0;
    }
}

// Returns 2n numbers, x and y in turn, with x = 0 ... n-1. The y values lie alternately 1e-3 above
// and below the line, so the residuals are not all zero: OnLine(2, 1, 9) begins 0, 1.001, 1,
// 2.999.
std::vector<double> OnLine(double gradient, double intercept, int n)
{
    std::vector<double> points;
    for (int i = 0; i < n; ++i) {
        points.push_back(i);
        points.push_back(gradient * i + intercept + (i % 2 == 0 ? 1e-3 : -1e-3));
    }
    return points;
}

// Whatever goes wrong comes back as a result, never as an exception, and
// the result still says what it was asked.
TEST(Fit, EveryFailureIsAResultThatEndsItsReport)
{
    struct Case {
        const char* name;
        std::vector<double> points;
        FitShape shape;
        FitStatus status;
        std::string message;
    };
    // An empty message means that only the opening words are checked. Two distinct points define a
    // line but leave no degree of freedom, and the fit is expected to refuse them as too few.
    const Case cases[] = {
        {"same x", {4, 1, 4, 2, 4, 3}, Line, FitStatus::SameX, "No solution. All points share one x value."},
        {"no points", {}, Circle, FitStatus::NoPoints, ""},
        {"too few", {0, 0, 1, 1}, Line, FitStatus::TooFewPoints, ""},
        {"unknown figure", {0, 1, 1, 3, 2, 5}, FitShape(7), FitStatus::UnknownFigure,
         "No solution. Unknown figure."},
    };
    for (const FitMethod method : {FitMethod::Condition, FitMethod::Orthogonal}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (method == FitMethod::Orthogonal ? " orthogonal" : " condition"));
            if (method == FitMethod::Orthogonal && c.status == FitStatus::SameX)
                continue;  // a vertical line, which the orthogonal method reports itself
            FitSettings settings;
            settings.method = method;
            settings.aprioriSigma = 0.25;
            const FitResult result = Fit(c.points, c.shape, 2, settings);
            EXPECT_FALSE(result.Solved());
            EXPECT_EQ(result.Status(), c.status);
            EXPECT_EQ(result.Shape(), c.shape);
            EXPECT_EQ(result.Verbosity(), 2);
            EXPECT_EQ(result.Settings(), settings);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(result.Message().rfind("No solution.", 0), 0u) << result.Message();
            if (!c.message.empty())
                EXPECT_EQ(result.Message(), c.message);
            const std::string& report = result.Report();
            // Guards the subtraction in the next check: the sizes are unsigned, so a report
            // shorter than the message and its newline would wrap round and make substr throw. For
            // "No solution. Unknown figure.", 28 characters, the last 29 of the report are
            // compared.
            ASSERT_GE(report.size(), result.Message().size() + 1);
            EXPECT_EQ(report.substr(report.size() - result.Message().size() - 1), result.Message() + "\n");
            EXPECT_TRUE(result.Solution().empty());
            EXPECT_TRUE(result.Residuals().empty());
            EXPECT_TRUE(result.Adjusted().empty());
            EXPECT_TRUE(result.StdDevs().empty());
            // The shared residuals are there even after a failure, so a holder can dereference the
            // pointer without asking for the status first.
            EXPECT_NE(result.SharedResiduals(), nullptr);
        }
    }
}

// The unknowns are the closed-form least-squares line: for x = 0 ... n-1,
// b = (n Sxy - Sx Sy) / (n Sxx - Sx^2), a = (Sy - b Sx) / n.
TEST(Fit, GivesTheLeastSquaresLineAndItsPointsOnlyWhenWanted)
{
    // For these points Sx = 36 and Sxx = 204, so the denominator is 9 * 204 - 36 * 36 = 540. The
    // alternating offsets cancel in the gradient, which stays 2 up to rounding, but leave 1e-3
    // over in Sy, so the intercept is about 1 + 1e-3 / 9 = 1.000111.
    const std::vector<double> points = OnLine(2, 1, 9);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = 9;
    for (std::size_t i = 0; i < 9; ++i) {
        const double x = points[2 * i], y = points[2 * i + 1];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double gradient = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - gradient * sx) / n;

    FitSettings settings;
    const FitResult full = Fit(points, Line, 1, settings);
    ASSERT_TRUE(full.Solved());
    // A fatal check, because the lines below index the solution.
    ASSERT_EQ(full.Solution().size(), 2u);
    EXPECT_NEAR(full.Solution()[0], gradient, 1e-9);
    EXPECT_NEAR(full.Solution()[1], intercept, 1e-9);
    // Nine points less two unknowns. The sizes that follow come from the same counts: two
    // coordinates for each adjusted point, and the full 2 by 2 correlation matrix rather than one
    // triangle.
    EXPECT_EQ(full.DegreesOfFreedom(), 7);
    EXPECT_EQ(full.Residuals().size(), 9u);
    EXPECT_EQ(full.Adjusted().size(), 18u);
    EXPECT_EQ(full.StdDevs().size(), 2u);
    EXPECT_EQ(full.Correlations().size(), 4u);
    EXPECT_EQ(full.Message(), "");

    // Without the point statistics: the same report, the points and
    // residuals without their redundancy and standardized residuals.
    EXPECT_EQ(full.Redundancy().size(), 9u);
    EXPECT_EQ(full.StandardizedResiduals().size(), 9u);
    settings.pointStatistics = false;
    const FitResult lean = Fit(points, Line, 1, settings);
    // Compared exactly, without a tolerance: the switch may change what is returned but not one
    // digit of what is computed or printed.
    EXPECT_EQ(lean.Report(), full.Report());
    EXPECT_EQ(lean.Residuals(), full.Residuals());
    EXPECT_EQ(lean.Adjusted(), full.Adjusted());
    EXPECT_TRUE(lean.Redundancy().empty());
    EXPECT_TRUE(lean.StandardizedResiduals().empty());
    // Switched back on so that the next fit differs from the first in one setting only. Redundancy
    // and standardized residuals must then be absent although they are asked for, because
    // pointResults overrides pointStatistics.
    settings.pointStatistics = true;

    // Without the per-point results: the same report and unknowns, nothing
    // per point.
    settings.pointResults = false;
    const FitResult bare = Fit(points, Line, 1, settings);
    ASSERT_TRUE(bare.Solved());
    EXPECT_EQ(bare.Report(), full.Report());
    EXPECT_EQ(bare.Solution(), full.Solution());
    EXPECT_TRUE(bare.Residuals().empty());
    EXPECT_TRUE(bare.Adjusted().empty());
    EXPECT_TRUE(bare.Redundancy().empty());
    EXPECT_TRUE(bare.StandardizedResiduals().empty());
    EXPECT_FALSE(bare.Settings().pointResults);
}

// The observer hears of every iteration and its Stop ends the fit as a
// cancelled result.
TEST(Fit, TheObserverSeesTheIterationsAndMayStopThem)
{
    const std::vector<double> circle = {6, 2, 1, 7, -4, 2, 1, -3, 4.5355, 5.5355};
    // Stopping at the first call shows that a fit can end straight away; stopping at the second
    // shows that Continue really lets it go on. The count must then equal stopAt, so no call may
    // follow a Stop.
    for (const int stopAt : {1, 2}) {
        int calls = 0;
        FunctionObserver observer([&](const IterationSummary& summary) {
            EXPECT_EQ(summary.pointCount, 5);
            EXPECT_EQ(summary.unknownCount, 3);
            return ++calls == stopAt ? FitObserver::Decision::Stop : FitObserver::Decision::Continue;
        });
        const FitResult result = Fit(circle, Circle, 1, FitSettings(), &observer);
        EXPECT_EQ(calls, stopAt);
        EXPECT_EQ(result.Status(), FitStatus::Cancelled);
        EXPECT_FALSE(result.Solved());
        EXPECT_TRUE(result.Solution().empty());
    }
    int calls = 0;
    FunctionObserver counting([&](const IterationSummary&) {
        ++calls;
        return FitObserver::Decision::Continue;
    });
    const FitResult result = Fit(circle, Circle, 1, FitSettings(), &counting);
    ASSERT_TRUE(result.Solved());
    // A lower bound only: the observer may be called more often than the iterations the result
    // counts, but not less.
    EXPECT_GE(calls, result.Iterations());
    // Centre (1, 2), radius 5: the points lie on it to 1e-4.
    EXPECT_NEAR(result.Solution()[0], 1, 1e-3);
    EXPECT_NEAR(result.Solution()[1], 2, 1e-3);
    EXPECT_NEAR(result.Solution()[2], 5, 1e-3);
}

// Every setting reaches the engine: the outlier test's critical value is the
// published z(1 - alpha0 / 2) and the global test's the chi-square quantile.
TEST(Fit, TheSettingsReachTheTests)
{
    // Twelve points 30 degrees apart whose radii run through 9.98, 10, 10.02, 9.99 and 10.01 and
    // then repeat. For k = 2, 14 % 5 - 2 = 2 gives 10.02. The scatter is thus of the size of the a
    // priori sigma of 0.01 set below.
    std::vector<double> circle;
    for (int k = 0; k < 12; ++k) {
        const double phi = k * 3.141592653589793 / 6;
        const double r = 10 + 0.01 * ((k * 7) % 5 - 2);
        circle.push_back(r * std::cos(phi));
        circle.push_back(r * std::sin(phi));
    }
    struct Case {
        double alpha, alphaOutlier;
        double globalCritical;   // chi-square, 9 degrees of freedom, upper alpha
        double outlierCritical;  // z(1 - alpha0 / 2)
    };
    // The two significances move in opposite directions between the first two rows, so mixing them
    // up would show. The 9 degrees of freedom are 12 points less 3 unknowns, and an outlier
    // significance of 0.05 gives z(0.975) = 1.959964.
    const Case cases[] = {
        {0.05, 0.001, 16.918978, 3.290527},
        {0.01, 0.05, 21.665994, 1.959964},
        {0.1, 0.01, 14.683657, 2.575829},
    };
    for (const Case& c : cases) {
        FitSettings settings;
        settings.method = FitMethod::Orthogonal;
        settings.alpha = c.alpha;
        settings.alphaOutlier = c.alphaOutlier;
        settings.aprioriSigma = 0.01;
        // The tests need the point statistics, which the result then holds.
        settings.pointStatistics = false;
        const FitResult result = Fit(circle, Circle, 1, settings);
        ASSERT_TRUE(result.Solved());
        EXPECT_TRUE(result.TestsMade());
        EXPECT_EQ(result.StandardizedResiduals().size(), 12u);
        EXPECT_EQ(result.Redundancy().size(), 12u);
        EXPECT_EQ(result.Method(), FitMethod::Orthogonal);
        EXPECT_EQ(result.GlobalModelTest().degreesOfFreedom, 9);
        EXPECT_NEAR(result.GlobalModelTest().critical, c.globalCritical, 1e-5);
        EXPECT_NEAR(result.OutlierCritical(), c.outlierCritical, 1e-6);
    }
}

// A newline ends a line rather than separating two, so "a\n" is one line and "\n" is one empty
// line. Text after the last newline still counts as a line, and empty text gives none.
TEST(ReportLines, SplitsAtLineEndsOnly)
{
    EXPECT_EQ(ReportLines(""), std::vector<std::string>{});
    EXPECT_EQ(ReportLines("a\n"), std::vector<std::string>{"a"});
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's arguments at the commas in the list.
    EXPECT_EQ(ReportLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(ReportLines("\n"), std::vector<std::string>{""});
}

} // namespace
