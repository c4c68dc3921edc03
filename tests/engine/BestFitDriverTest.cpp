// The generic driver: input checks, the iteration limit, the checks and the
// result record, independent of any particular figure.
#include "engine/BestFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/FitObserver.h"
#include "engine/models/RowModel.h"
#include "tests/engine/ReportTestSupport.h"

namespace {

// One unknown with a unit design row and unit weights: the increment is the
// mean of l. l is 1 until the target iteration forms its equations, then 0,
// so the run converges on exactly that iteration: each of the iterations
// before moves the unknown by 1, so the unknown the equations are formed at
// counts them.
struct CountdownFrame {
    double formedAt = 0;
};

class CountdownModel : public RowModel<CountdownModel, 1, CountdownFrame> {
public:
    CountdownModel(std::ostream& report, int convergingIteration)
        : RowModel(report)
        , m_convergingIteration(convergingIteration)
    {
    }

    CountdownFrame MakeFrame(const Matrix& unknowns) const { return {unknowns(0, 0)}; }

    void Row(const CountdownFrame& f, std::size_t i, double, double, Equation& row) const
    {
        row.a[0] = scale * (1 + ramp * double(i));
        row.p = 1;
        row.l = f.formedAt + 1 < m_convergingIteration ? 1.0 : lastL[i % 3];
        if (i == 0)
            row.l += m_nudge;
        row.lScale = 0;
    }

    double MisclosureAt(const CountdownFrame&, double, double) const { return misclosure; }

    // The default correction reads two design columns; this model has one.
    void Correction(const CountdownFrame&, const CountdownFrame&, std::size_t, double, double, const Equation&,
                    double, double& cx, double& cy) const
    {
        cx = cy = 0;
    }

protected:
    void SetProvisionals() override { unknownVector(0, 0) = 0; }
    // Runs between the last solve and the residuals: a change of l here
    // unbalances the normal equations by exactly that much.
    void Normalise() override { m_nudge = lNudge; }

public:
    double misclosure = 0;
    double scale = 1;
    double ramp = 0;
    double lastL[3] = {0, 0, 0};
    double lNudge = 0;

private:
    int m_convergingIteration;
    double m_nudge = 0;
};

struct ModelRun {
    bool solved;
    std::vector<std::string> lines;
    FitData result;
};

ModelRun RunModel(CountdownModel& model, std::ostringstream& report, int verbosity = 1)
{
    std::vector<double> points = {0, 0, 1, 1, 2, 2};
    std::vector<double> adjusted(points.size());
    FitData request;
    request.pointCount = 3;
    request.points = points.data();
    request.verbosity = verbosity;
    ModelRun run;
    run.result.points = adjusted.data();
    run.result.wantAdjusted = 1;
    run.result.wantResiduals = 1;
    run.solved = model.Solve(request, run.result);
    run.lines = SplitLines(report.str());
    return run;
}

TEST(BestFitDriver, InputChecksWriteOneLineAtEveryVerbosity)
{
    struct Case {
        FitShape shape;
        std::vector<double> points;
        bool nullPoints;
        std::string line;
        FitStatus status;
    };
    const Case cases[] = {
        {Line, {}, true, "No solution. No input points.", FitStatus::NoPoints},
        {Line, {1, 2, 3, 4}, true, "No solution. No input points.", FitStatus::NoPoints},
        {Line, {}, false, "No solution. No input points.", FitStatus::NoPoints},
        {Line, {1, 1}, false, "No solution. Too few input points, need 2 or more.", FitStatus::TooFewPoints},
        {Line, {1, 1, 2, 2}, false, "No solution. Too few input points, need 1 or more.", FitStatus::TooFewPoints},
        {Circle, {1, 1, 2, 2}, false, "No solution. Too few input points, need 2 or more.",
         FitStatus::TooFewPoints},
        {Ellipse, {1, 1, 2, 2, 3, 3, 4, 5, 6, 7}, false, "No solution. Too few input points, need 1 or more.",
         FitStatus::TooFewPoints},
    };
    for (const auto& c : cases) {
        for (int verbosity : {-1, 0, 1, 2, 3, 4}) {
            std::ostringstream report;
            auto engine = CreateBestFit(c.shape, report);
            std::vector<double> points = c.points;
            FitData request;
            request.pointCount = std::int32_t(points.size() / 2);
            request.points = c.nullPoints ? nullptr : points.data();
            request.verbosity = verbosity;

            double buffer[4] = {-7, -7, -7, -7};
            FitData result;
            result.points = buffer;
            result.wantAdjusted = 1;
            result.wantResiduals = 1;
            result.status = FitStatus::Converged;

            EXPECT_FALSE(engine->Solve(request, result));
            EXPECT_EQ(report.str(), c.line + "\n") << "verbosity " << verbosity;
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.message, c.line);
            EXPECT_EQ(result.pointCount, 0);
            EXPECT_EQ(result.unknownCount, 0);
            EXPECT_EQ(result.verbosity, 1);
            EXPECT_EQ(result.residuals, nullptr);
            EXPECT_EQ(buffer[0], -7);
        }
    }
}

TEST(BestFitDriver, NegativeCountDoesNotOverflowTheMissingNumber)
{
    std::ostringstream report;
    auto engine = CreateBestFit(Line, report);
    double points[2] = {0, 0};
    FitData request;
    request.points = points;
    request.pointCount = -2147483647 - 1;
    FitData result;
    EXPECT_FALSE(engine->Solve(request, result));
    EXPECT_EQ(report.str(), "No solution. Too few input points, need 2147483651 or more.\n");
}

TEST(BestFitDriver, ExactlyUPlusOnePointsGiveOneDegreeOfFreedom)
{
    const auto line = RunFit(Line, {0, 0, 1, 0, 2, 3});
    ASSERT_TRUE(line.solved);
    EXPECT_EQ(line.result.degreesOfFreedom, 1);

    const auto circle = RunFit(Circle, {12, 5, 10, 7, 8, 5, 10, 3});
    ASSERT_TRUE(circle.solved);
    EXPECT_EQ(circle.result.degreesOfFreedom, 1);
}

TEST(BestFitDriver, ConvergingOnTheFiftiethIterationSucceeds)
{
    std::ostringstream report;
    CountdownModel model(report, 50);
    const auto run = RunModel(model, report);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.result.iterations, 50);
    EXPECT_EQ(run.result.solution[0], 49);
}

TEST(BestFitDriver, NeedingAFiftyFirstIterationFails)
{
    std::ostringstream report;
    CountdownModel model(report, 51);
    const auto run = RunModel(model, report, 3);
    EXPECT_FALSE(run.solved);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "No solution. Does not converge.");
    EXPECT_EQ(run.result.status, FitStatus::NotConverged);
    // Observations, then per iteration provisionals, l-matrix, increment and
    // improved unknowns, for 50 iterations, then the failure line.
    EXPECT_EQ(run.lines.size(), 1u + 50u * 4u + 1u);
    EXPECT_EQ(run.lines[run.lines.size() - 2], "Iter adj unknowns[1,1]((50))");
    EXPECT_EQ(run.result.pointCount, 0);
    EXPECT_EQ(run.result.residuals, nullptr);
}

TEST(BestFitDriver, BothChecksMayFailWhileSolveSucceeds)
{
    std::ostringstream report;
    CountdownModel model(report, 1);
    // A^T l is almost nothing, so the first increment is below 1e-9, but the
    // elements are huge: rounding in v = A delta - l leaves (A^T P) v far
    // above 1e-9.
    model.scale = 1e9;
    model.ramp = 1;
    model.lastL[0] = 1e8 + 0.5;
    model.lastL[1] = 1e8;
    model.lastL[2] = -1e8;
    model.misclosure = 0.01;
    const auto run = RunModel(model, report, 2);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.result.globalCheckPassed, 0);
    EXPECT_EQ(run.result.unknownsCheckPassed, 0);
    // A failed check of the unknowns shows w at verbosity 2.
    EXPECT_NE(ValueAfter(run.lines, "aTPv             "), "<missing: aTPv             >");
    EXPECT_EQ(run.result.pointCount, 3);
}

TEST(BestFitDriver, TheCheckOfTheUnknownsAllowsAtMost1e9)
{
    // The converged increment is 0 and A and P are 1, so with point 0's l
    // nudged by d, w = (A^T P) v = -d exactly.
    const struct {
        double nudge;
        bool passes;
    } cases[] = {
        {0, true}, {1e-10, true}, {-1e-9, true}, {1e-9, true},
        {1.000001e-9, false}, {-2e-9, false}, {1e-6, false}, {1e-4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nudge);
        std::ostringstream report;
        CountdownModel model(report, 3);
        model.lNudge = c.nudge;
        const auto run = RunModel(model, report);
        ASSERT_TRUE(run.solved);
        EXPECT_EQ(bool(run.result.unknownsCheckPassed), c.passes);
        EXPECT_EQ(ValueAfter(run.lines, "Check of the evaluated unknowns    ***"), c.passes ? "PASSES***" : "FAILS***");
    }
}

TEST(BestFitDriver, ResultRecordIsFilledOnSuccess)
{
    const auto run = RunFit(Line, {0, 0, 1, 0, 2, 3}, 0);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.result.pointCount, 3);
    EXPECT_EQ(run.result.unknownCount, 2);
    EXPECT_EQ(run.result.verbosity, 0);
    EXPECT_EQ(run.result.status, FitStatus::Converged);
    EXPECT_EQ(run.result.message, "");
    ASSERT_NE(run.result.residuals, nullptr);
}

TEST(BestFitDriver, FlagsOffLeaveBufferAndResidualsAlone)
{
    std::ostringstream report;
    auto engine = CreateBestFit(Line, report);
    std::vector<double> points = {0, 0, 1, 0, 2, 3};
    FitData request;
    request.pointCount = 3;
    request.points = points.data();
    double buffer[6] = {9, 9, 9, 9, 9, 9};
    FitData result;
    result.points = buffer;
    ASSERT_TRUE(engine->Solve(request, result));
    EXPECT_EQ(buffer[1], 9);
    EXPECT_EQ(result.residuals, nullptr);
    EXPECT_DOUBLE_EQ(result.solution[0], 1.5);
}

// The engine writes the adjusted points straight into the result's buffer
// when its report keeps no matrices: a caller that hands in one buffer as
// both the points and the result must still get every point adjusted from
// its given position.
TEST(BestFitDriver, OneBufferForPointsAndResult)
{
    const std::vector<double> given = {60, 0.2, 0, 59.9, -60.1, 0, 0.3, -60, 42.4, 42.5, -42, 42.6};
    for (int verbosity : {0, 1, 2}) {
        const auto separate = RunFit(Circle, given, verbosity);
        ASSERT_TRUE(separate.solved);

        std::vector<double> buffer = given;
        std::ostringstream report;
        auto engine = CreateBestFit(Circle, report);
        FitData request;
        request.pointCount = 6;
        request.points = buffer.data();
        request.verbosity = verbosity;
        FitData result;
        result.points = buffer.data();
        result.wantAdjusted = 1;
        result.wantResiduals = 1;
        ASSERT_TRUE(engine->Solve(request, result));
        EXPECT_EQ(buffer, separate.adjusted) << verbosity;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(result.residuals[i], separate.Residual(i)) << verbosity;
    }
}

// Whether an engine object takes options of type T.
template <class T, class = void>
struct TakesOptions : std::false_type {};
template <class T>
struct TakesOptions<T, std::void_t<decltype(std::declval<BestFit&>().SetOptions(std::declval<const T&>()))>>
    : std::true_type {};

// The method is the object's own: options that name one cannot be handed to
// an object made already.
static_assert(TakesOptions<SolveOptions>::value, "an engine takes how it solves");
static_assert(!TakesOptions<FitOptions>::value, "an engine takes no method after it is made");

TEST(CreateBestFit, MakesTheModelOfTheMethodAsked)
{
    for (const FitShape shape : {Line, Circle, Ellipse}) {
        for (const FitMethod method : {FitMethod::Condition, FitMethod::Orthogonal}) {
            std::ostringstream report;
            FitOptions options;
            options.method = method;
            options.threads = 3;
            options.aprioriSigma = 0.25;
            const auto engine = CreateBestFit(shape, report, options);
            ASSERT_NE(engine, nullptr);
            EXPECT_EQ(engine->Method(), method);
            EXPECT_EQ(engine->Options().threads, 3);
            EXPECT_EQ(engine->Options().aprioriSigma, 0.25);
        }
        std::ostringstream report;
        EXPECT_EQ(CreateBestFit(shape, report)->Method(), FitMethod::Condition);
    }
}

TEST(CreateBestFit, MakesTheThreeModelsAndNothingElse)
{
    std::ostringstream report;
    EXPECT_NE(CreateBestFit(Line, report), nullptr);
    EXPECT_NE(CreateBestFit(Circle, report), nullptr);
    EXPECT_NE(CreateBestFit(Ellipse, report), nullptr);
    EXPECT_EQ(CreateBestFit(static_cast<FitShape>(3), report), nullptr);
    EXPECT_EQ(CreateBestFit(static_cast<FitShape>(-1), report), nullptr);
}

// The statistics in the result record are the numbers the report prints, at
// full precision and also when the verbosity prints none of them.
TEST(BestFitDriver, ResultCarriesTheReportedStatistics)
{
    struct Case {
        FitShape shape;
        std::vector<double> points;
    };
    const Case cases[] = {
        {Line, {0, 1, 1, 3, 2, 5, 3, 7, 4, 9}},
        {Line, {0, 0.1, 1, 2.9, 2, 5.2, 3, 6.8, 4, 9.3}},
        {Circle, {60, 0.2, 0, 59.9, -60.1, 0, 0.3, -60, 42.4, 42.5}},
        {Ellipse, {10.1, 0, 0, 5.2, -9.9, 0, 0.1, -4.9, 7.1, 3.5, -7, 3.6, 7, -3.4}},
    };
    for (const auto& c : cases) {
        const auto full = RunFit(c.shape, c.points, 1);
        const auto quiet = RunFit(c.shape, c.points, 0);
        ASSERT_TRUE(full.solved) << c.shape;
        ASSERT_TRUE(quiet.solved) << c.shape;

        const FitData& r = full.result;
        const std::int32_t n = std::int32_t(c.points.size() / 2);
        EXPECT_EQ(r.degreesOfFreedom, n - r.unknownCount);
        EXPECT_EQ(std::to_string(r.iterations),
                  ValueAfter(full.lines, "Iterations until convergence       "));
        EXPECT_EQ(std::to_string(r.degreesOfFreedom),
                  ValueAfter(full.lines, "Degrees of freedom                 "));
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", r.variance);
        EXPECT_EQ(text, ValueAfter(full.lines, "Variance                           "));
        std::snprintf(text, sizeof text, "%.6f", r.stdDev);
        EXPECT_EQ(text, ValueAfter(full.lines, "Std. dev. observation unit weight  "));
        EXPECT_EQ(r.stdDev, std::sqrt(r.variance));
        EXPECT_EQ(r.globalCheckPassed ? "PASSES***" : "FAILS***",
                  ValueAfter(full.lines, "Global check of the adjustment     ***"));
        EXPECT_EQ(r.unknownsCheckPassed ? "PASSES***" : "FAILS***",
                  ValueAfter(full.lines, "Check of the evaluated unknowns    ***"));

        const FitData& q = quiet.result;
        EXPECT_EQ(q.iterations, r.iterations);
        EXPECT_EQ(q.degreesOfFreedom, r.degreesOfFreedom);
        EXPECT_EQ(q.variance, r.variance);
        EXPECT_EQ(q.stdDev, r.stdDev);
        EXPECT_EQ(q.globalCheckPassed, r.globalCheckPassed);
        EXPECT_EQ(q.unknownsCheckPassed, r.unknownsCheckPassed);
    }
}

TEST(BestFitDriver, ResultCarriesFailedChecksAndTheIterationCount)
{
    {
        std::ostringstream report;
        CountdownModel model(report, 7);
        const auto run = RunModel(model, report, 0);
        ASSERT_TRUE(run.solved);
        EXPECT_EQ(run.result.iterations, 7);
        EXPECT_EQ(run.result.degreesOfFreedom, 2);
        EXPECT_EQ(run.result.globalCheckPassed, 1);
        EXPECT_EQ(run.result.unknownsCheckPassed, 1);
    }
    std::ostringstream report;
    CountdownModel model(report, 1);
    model.scale = 1e9;
    model.ramp = 1;
    model.lastL[0] = 1e8 + 0.5;
    model.lastL[1] = 1e8;
    model.lastL[2] = -1e8;
    model.misclosure = 0.01;
    const auto run = RunModel(model, report, 0);
    ASSERT_TRUE(run.solved);
    EXPECT_EQ(run.result.globalCheckPassed, 0);
    EXPECT_EQ(run.result.unknownsCheckPassed, 0);
}

TEST(BestFitDriver, FailureLeavesTheStatisticsAsPrepared)
{
    std::ostringstream report;
    CountdownModel model(report, 51);
    const auto run = RunModel(model, report);
    ASSERT_FALSE(run.solved);
    EXPECT_EQ(run.result.iterations, 0);
    EXPECT_EQ(run.result.degreesOfFreedom, 0);
    EXPECT_EQ(run.result.variance, 0);
    EXPECT_EQ(run.result.globalCheckPassed, 0);
}

} // namespace

TEST(BestFitDriver, AnObserverSeesEveryIterationAndMayStopIt)
{
    // The descending line y = 1 - 2 x starts from the line through the
    // corners of its extents, y = 2 x - 7, whose misclosures 8 - 4 x give
    // l' P l = 64 + 16 + 0 + 16 + 64 = 160; being linear, the first
    // iteration lands on the line itself and the second confirms it.
    const std::vector<double> points = {0, 1, 1, -1, 2, -3, 3, -5, 4, -7};
    struct Seen {
        std::int32_t iteration;
        double m, c, objective;
    };
    for (const int stopAt : {0, 1, 2, 99}) {
        SCOPED_TRACE(stopAt);
        std::vector<Seen> seen;
        FunctionObserver observer([&](const IterationSummary& s) {
            EXPECT_EQ(s.pointCount, 5);
            EXPECT_EQ(s.unknownCount, 2);
            EXPECT_EQ(s.halvings, 0);
            seen.push_back({s.iteration, s.unknowns[0], s.unknowns[1], s.objective});
            return int(seen.size()) == stopAt ? FitObserver::Decision::Stop : FitObserver::Decision::Continue;
        });
        FitOptions options;
        options.observer = &observer;
        const FitRun run = RunFit(Line, points, 1, options);
        const std::size_t calls = stopAt == 99 ? 2 : std::size_t(stopAt);
        ASSERT_EQ(seen.size(), stopAt == 0 ? 2u : calls);
        if (stopAt == 0 || stopAt == 99) {
            ASSERT_TRUE(run.solved);
            EXPECT_EQ(run.result.iterations, 2);
        } else {
            EXPECT_FALSE(run.solved);
            EXPECT_EQ(run.result.status, FitStatus::Cancelled);
            EXPECT_EQ(run.lines, std::vector<std::string>{"No solution. The adjustment was cancelled."});
            EXPECT_EQ(run.result.pointCount, 0);
        }
        EXPECT_EQ(seen[0].iteration, 0);
        EXPECT_EQ(seen[0].m, 2);
        EXPECT_EQ(seen[0].c, -7);
        EXPECT_EQ(seen[0].objective, 0);
        if (seen.size() > 1) {
            EXPECT_EQ(seen[1].iteration, 1);
            EXPECT_NEAR(seen[1].m, -2, 1e-12);
            EXPECT_NEAR(seen[1].c, 1, 1e-12);
            EXPECT_NEAR(seen[1].objective, 160, 1e-9);
        }
    }
}

TEST(BestFitDriver, AnObserverIsToldOfRejectedIncrements)
{
    // The arc on which the orthogonal ellipse's increments overshoot (see
    // the golden reports): its damped steps are taken back, and the
    // observer hears of each, beside every accepted step.
    const std::vector<double> points = {
        7.822,  14.583, -3.896, 8.953,  2.499,  14.517, -4.394, 6.855,  -4.180, 6.374,  0.746,  14.246,
        -1.254, 13.125, -0.284, 13.500, -2.293, 11.378, -0.558, 13.495, 11.857, 11.146, -4.611, 4.585,
        4.299,  14.560, 6.190,  14.445, -3.595, 9.756,  0.958,  13.902, 4.541,  14.941, 12.017, 11.161,
        0.502,  13.859, 0.649,  14.314, -2.673, 11.007, 10.693, 12.737, -0.230, 13.081, 13.696, 9.353,
        -2.370, 10.740, 7.326,  14.431};
    int halved = 0;
    int calls = 0;
    FunctionObserver observer([&](const IterationSummary& s) {
        ++calls;
        if (s.halvings > 0)
            ++halved;
        return FitObserver::Decision::Continue;
    });
    FitOptions options;
    options.method = FitMethod::Orthogonal;
    options.observer = &observer;
    const FitRun run = RunFit(Ellipse, points, 3, options);
    ASSERT_TRUE(run.solved);
    const auto lines = std::count_if(run.lines.begin(), run.lines.end(),
                                     [](const std::string& line) { return line.rfind("Rejected increment", 0) == 0; });
    EXPECT_GT(halved, 0);
    EXPECT_LE(int(lines), halved);
    EXPECT_GE(calls, run.result.iterations + halved);
}

TEST(BestFitDriver, CancellingAfterTheFirstIterationStopsEveryFigureAndMethod)
{
    // Fits that take several iterations: the request to stop arrives once
    // the first has run and stays. The fit must stop at the next question,
    // not run on to convergence.
    std::vector<double> circle, ellipse;
    for (int k = 0; k < 40; ++k) {
        const double phi = 0.15 * k;
        const double wobble = k % 2 == 0 ? 0.02 : -0.02;
        circle.push_back(7 + (12 + wobble) * std::cos(phi));
        circle.push_back(-4 + (12 + wobble) * std::sin(phi));
        ellipse.push_back(7 + (20 + wobble) * std::cos(phi) * 0.8 - 9 * std::sin(phi) * 0.6);
        ellipse.push_back(-4 + (20 + wobble) * std::cos(phi) * 0.6 + 9 * std::sin(phi) * 0.8);
    }
    const std::vector<double> line = {0, 1, 1, -1, 2, -3, 3, -5.2, 4, -7};
    struct Case {
        FitShape shape;
        FitMethod method;
        const std::vector<double>* points;
    };
    // (The orthogonal line is its closed form after one iteration: there is
    // no second to stop.)
    const Case cases[] = {
        {Line, FitMethod::Condition, &line},     {Circle, FitMethod::Condition, &circle},
        {Ellipse, FitMethod::Condition, &ellipse}, {Circle, FitMethod::Orthogonal, &circle},
        {Ellipse, FitMethod::Orthogonal, &ellipse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "figure " << c.shape << " method " << int(c.method));
        FitOptions options;
        options.method = c.method;
        // Uncancelled, each takes two iterations or more.
        const FitRun whole = RunFit(c.shape, *c.points, 1, options);
        ASSERT_TRUE(whole.solved);
        ASSERT_GE(whole.result.iterations, 2);

        int asked = 0;
        FunctionObserver stopper([&asked](const IterationSummary&) {
            return ++asked > 1 ? FitObserver::Decision::Stop : FitObserver::Decision::Continue;
        });
        options.observer = &stopper;
        const FitRun run = RunFit(c.shape, *c.points, 1, options);
        EXPECT_FALSE(run.solved);
        EXPECT_EQ(run.result.status, FitStatus::Cancelled);
        EXPECT_EQ(run.result.message, "No solution. The adjustment was cancelled.");
        // Asked before the first iteration and once more: no further one ran.
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(run.result.residuals, nullptr);
    }
}
