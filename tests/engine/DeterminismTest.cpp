// The same points give the same numbers, bit for bit, whatever the number of
// threads the passes run on and whatever the verbosity of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/models/BestFitCircle.h"
#include "engine/models/BestFitEllipse.h"
#include "engine/models/BestFitLine.h"
#include "engine/models/BestFitOrthogonalCircle.h"
#include "engine/models/BestFitOrthogonalEllipse.h"
#include "engine/models/BestFitOrthogonalLine.h"
#include "engine/BlockPool.h"
#include "tests/engine/ReportTestSupport.h"

namespace {

// A model that shares even a small pass among as many threads as it is
// given (normally a thread needs 16 blocks of its own), so that a fast test
// sees every block boundary fall between threads.
template <class Model>
class Eager : public Model {
public:
    explicit Eager(std::ostream& report)
        : Model(report)
    {
        this->minBlocksPerThread = 1;
    }
    std::size_t DesignRows() const { return this->designMatrix.size1(); }
    std::size_t LRows() const { return this->lMatrix.size1(); }
    std::size_t WeightRows() const { return this->weightMatrix.size1(); }
};

struct Outcome {
    bool solved = false;
    std::string report;
    FitData result;
    std::vector<double> adjusted;
    std::size_t designRows = 0, lRows = 0, weightRows = 0;
};

template <class Model>
Outcome Fit(const std::vector<double>& points, int verbosity, int threads)
{
    Outcome out;
    std::ostringstream report;
    Eager<Model> engine(report);
    SolveOptions options;
    options.threads = threads;
    engine.SetOptions(options);
    FitData request;
    request.pointCount = std::int32_t(points.size() / 2);
    request.points = const_cast<double*>(points.data());
    request.verbosity = verbosity;
    out.adjusted.assign(points.size(), 0.0);
    out.result.points = out.adjusted.data();
    out.result.wantAdjusted = 1;
    out.result.wantResiduals = 1;
    out.result.wantPointStatistics = 1;
    out.solved = engine.Solve(request, out.result);
    out.report = report.str();
    out.designRows = engine.DesignRows();
    out.lRows = engine.LRows();
    out.weightRows = engine.WeightRows();
    return out;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Everything the result holds, compared bit for bit.
void ExpectSameResult(const Outcome& a, const Outcome& b, const std::string& what)
{
    ASSERT_EQ(a.solved, b.solved) << what;
    ASSERT_TRUE(a.solved) << what;
    const FitData& x = a.result;
    const FitData& y = b.result;
    EXPECT_EQ(x.iterations, y.iterations) << what;
    for (int j = 0; j < x.unknownCount; ++j)
        EXPECT_TRUE(SameBits(x.solution[j], y.solution[j])) << what << " unknown " << j;
    EXPECT_TRUE(SameBits(x.variance, y.variance)) << what;
    EXPECT_EQ(x.globalCheckPassed, y.globalCheckPassed) << what;
    EXPECT_EQ(x.unknownsCheckPassed, y.unknownsCheckPassed) << what;
    int differing = 0;
    for (int i = 0; i < x.pointCount; ++i)
        if (!SameBits(x.residuals[i], y.residuals[i]) || !SameBits(a.adjusted[2 * i], b.adjusted[2 * i]) ||
            !SameBits(a.adjusted[2 * i + 1], b.adjusted[2 * i + 1]))
            ++differing;
    EXPECT_EQ(differing, 0) << what << ": points whose residual or adjusted point differ";
    ASSERT_EQ(x.redundancy.size(), y.redundancy.size()) << what;
    ASSERT_EQ(x.standardizedResiduals.size(), y.standardizedResiduals.size()) << what;
    differing = 0;
    for (std::size_t i = 0; i < x.redundancy.size(); ++i)
        if (!SameBits(x.redundancy[i], y.redundancy[i]) || !SameBits(x.standardizedResiduals[i], y.standardizedResiduals[i]))
            ++differing;
    EXPECT_EQ(differing, 0) << what << ": points whose redundancy or standardized residual differ";
    for (int j = 0; j < x.unknownCount; ++j)
        EXPECT_TRUE(SameBits(x.stdDevs[j], y.stdDevs[j])) << what << " std. dev. " << j;
}

// Noisy points around each figure, far enough from the origin that the sums
// of different blocks differ in their last bits when added in another order.
std::vector<double> Noisy(FitShape shape, int count)
{
    std::mt19937 random(4242 + shape);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> points;
    for (int i = 0; i < count; ++i) {
        const double phi = 6.283185307179586 * unit(random);
        const double e = unit(random) - 0.5;
        double x = 0, y = 0;
        if (shape == Line) {
            x = 1000 + 200 * unit(random);
            y = -0.37 * x + 40 + e;
        } else if (shape == Circle) {
            x = 3000 + 80 * std::cos(phi) + e;
            y = 2000 + 80 * std::sin(phi);
        } else {
            const double u = 90 * std::cos(phi), w = 35 * std::sin(phi) + e;
            x = 3000 + u * std::cos(0.8) - w * std::sin(0.8);
            y = 2000 + u * std::sin(0.8) + w * std::cos(0.8);
        }
        points.push_back(x);
        points.push_back(y);
    }
    return points;
}

// True when every line of `quiet` occurs in `loud`, in the same order.
bool InOrderWithin(const std::vector<std::string>& quiet, const std::vector<std::string>& loud)
{
    auto at = loud.begin();
    for (const auto& line : quiet) {
        at = std::find(at, loud.end(), line);
        if (at == loud.end())
            return false;
        ++at;
    }
    return true;
}

template <class Model>
void CheckThreadsAndVerbosities(FitShape shape)
{
    // 17 full blocks and a partial one.
    const std::vector<double> points = Noisy(shape, 17 * 512 + 300);
    std::vector<Outcome> byVerbosity;
    for (int verbosity : {0, 1, 2, 3}) {
        Outcome one = Fit<Model>(points, verbosity, 1);
        ASSERT_TRUE(one.solved) << shape;
        for (int threads : {2, 3, 8, 16}) {
            const std::string what = "figure " + std::to_string(shape) + ", verbosity " +
                                     std::to_string(verbosity) + ", threads " + std::to_string(threads);
            const Outcome many = Fit<Model>(points, verbosity, threads);
            EXPECT_EQ(many.report, one.report) << what;
            ExpectSameResult(many, one, what);
        }
        byVerbosity.push_back(std::move(one));
    }

    // Every verbosity computes the same numbers, and a quieter report's
    // lines stand in the louder ones, in order and to the last digit
    // (verbosity 0 prints the unknowns, in general notation, as their own
    // list).
    for (int verbosity = 0; verbosity < 3; ++verbosity)
        ExpectSameResult(byVerbosity[std::size_t(verbosity)], byVerbosity[3],
                         "verbosity " + std::to_string(verbosity) + " against 3, figure " + std::to_string(shape));
    const auto loud = SplitLines(byVerbosity[3].report);
    const auto v2 = SplitLines(byVerbosity[2].report);
    const auto v1 = SplitLines(byVerbosity[1].report);
    EXPECT_TRUE(InOrderWithin(v1, v2)) << "figure " << shape;
    EXPECT_TRUE(InOrderWithin(v2, loud)) << "figure " << shape;
    const auto v0 = SplitLines(byVerbosity[0].report);
    ASSERT_EQ(v0.size(), std::size_t(byVerbosity[0].result.unknownCount));
    for (std::size_t j = 0; j < v0.size(); ++j) {
        std::ostringstream general;
        general << byVerbosity[3].result.solution[j];
        EXPECT_EQ(v0[j], general.str());
    }
}

TEST(Determinism, SameBitsWhateverTheThreadsAndTheVerbosity)
{
    CheckThreadsAndVerbosities<BestFitLine>(Line);
    CheckThreadsAndVerbosities<BestFitCircle>(Circle);
    CheckThreadsAndVerbosities<BestFitEllipse>(Ellipse);
}

// The orthogonal-distance models run through the same passes.
TEST(Determinism, TheOrthogonalMethodToo)
{
    CheckThreadsAndVerbosities<BestFitOrthogonalLine>(Line);
    CheckThreadsAndVerbosities<BestFitOrthogonalCircle>(Circle);
    CheckThreadsAndVerbosities<BestFitOrthogonalEllipse>(Ellipse);
}

TEST(Determinism, ThreadsZeroMeansOnePerCoreWithTheSameResult)
{
    const std::vector<double> points = Noisy(Ellipse, 40 * 512);
    ExpectSameResult(Fit<BestFitEllipse>(points, 1, 0), Fit<BestFitEllipse>(points, 1, 1), "threads 0");
    ExpectSameResult(Fit<BestFitEllipse>(points, 1, -3), Fit<BestFitEllipse>(points, 1, 1), "threads -3");
}

// The passes form the rows where they need them: only the report's l-matrix
// is kept, and only at the verbosities that print it.
TEST(Determinism, NoDesignMatrixIsHeld)
{
    const std::vector<double> points = Noisy(Ellipse, 3000);
    for (int verbosity : {-1, 0, 1, 2, 3}) {
        const Outcome run = Fit<BestFitEllipse>(points, verbosity, 4);
        ASSERT_TRUE(run.solved);
        EXPECT_EQ(run.designRows, 0u) << verbosity;
        EXPECT_EQ(run.weightRows, 0u) << verbosity;
        EXPECT_EQ(run.lRows, verbosity >= 2 ? 3000u : 0u) << verbosity;
    }
}

TEST(BlockPool, EveryBlockOnceAndErrorsReachTheCaller)
{
    for (int threads : {1, 2, 3, 8}) {
        BlockPool pool(threads);
        EXPECT_EQ(pool.Threads(), std::max(1, threads));
        for (std::size_t blocks : {0u, 1u, 5u, 64u, 1000u}) {
            std::vector<std::atomic<int>> visits(blocks);
            pool.Run(blocks, [&](std::size_t first, std::size_t last) {
                for (std::size_t b = first; b < last; ++b)
                    ++visits[b];
            });
            int wrong = 0;
            for (auto& v : visits)
                wrong += v.load() != 1;
            EXPECT_EQ(wrong, 0) << threads << " threads, " << blocks << " blocks";
        }
        EXPECT_THROW(pool.Run(100,
                              [](std::size_t first, std::size_t last) {
                                  if (first <= 50 && 50 < last)
                                      throw std::runtime_error("block 50");
                              }),
                     std::runtime_error);
        // The pool still works after an error.
        std::atomic<int> count{0};
        pool.Run(10, [&](std::size_t first, std::size_t last) { count += int(last - first); });
        EXPECT_EQ(count.load(), 10);
    }
}

TEST(BlockPool, ThreadsForAPass)
{
    struct Case {
        std::size_t blocks;
        int wanted;
        std::size_t minBlocks;
        int threads;
    };
    const Case cases[] = {
        {2000, 4, 16, 4}, {2000, 1, 16, 1}, {2000, -2, 16, 1}, {40, 8, 16, 2},
        {10, 8, 16, 1},   {10, 8, 1, 8},    {3, 8, 1, 3},      {0, 8, 16, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockPool::ThreadsFor(c.blocks, c.wanted, c.minBlocks), c.threads)
            << c.blocks << " blocks, " << c.wanted << " wanted";
    EXPECT_GE(BlockPool::ThreadsFor(1 << 20, 0, 1), 1);
}

} // namespace
