// The orthogonal-distance adjustment of 10^4 to 10^6 seeded noisy ellipse
// points (and, for comparison, circles and lines), on one thread and on one
// per core; the circle and the ellipse at 10^4 and 10^6 points also with
// the halving step they had before their steps were damped (*Halving).
//
//   build/bench/bench/engine/engine_bench --benchmark_filter=Orthogonal
//
// Counters: ns_per_point (the whole fit: the direct start fit, every
// iteration with its foot points, the residual pass with the precision of
// every point), ns_per_point_iteration (that over the iterations),
// fit_iterations and peak_B_per_point (the engine's peak heap use). The
// second argument is the threads (FitOptions::threads; 0 is one per core).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/BestFit.h"
#include "engine/models/BestFitOrthogonalCircle.h"
#include "engine/models/BestFitOrthogonalEllipse.h"

namespace {

// The models as they iterated before their steps were damped: halving an
// increment after which the sum grew, at most 50 iterations, one start.
// The same run then times the damped step against them.
template <class Model>
class Halving : public Model {
public:
    explicit Halving(std::ostream& report)
        : Model(report)
    {
        this->dampsSteps = false;
    }
};

std::unique_ptr<BestFit> CreateHalving(FitShape shape, std::ostream& report, const FitOptions& options)
{
    std::unique_ptr<BestFit> engine;
    if (shape == Circle)
        engine = std::make_unique<Halving<BestFitOrthogonalCircle>>(report);
    else
        engine = std::make_unique<Halving<BestFitOrthogonalEllipse>>(report);
    engine->SetOptions(static_cast<const SolveOptions&>(options));
    return engine;
}

// Points scattered over the whole figure with normal noise of 0.5 on both
// coordinates: what the orthogonal model assumes.
std::vector<double> NoisyPoints(FitShape shape, std::int64_t count)
{
    std::mt19937 random(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.5);
    std::vector<double> points;
    points.reserve(std::size_t(count) * 2);
    for (std::int64_t i = 0; i < count; ++i) {
        const double phi = 6.283185307179586 * unit(random);
        double x = 0;
        double y = 0;
        switch (shape) {
        case Line:
            x = -50 + 100 * unit(random);
            y = 0.5 * x + 100;
            break;
        case Circle:
            x = 50 * std::cos(phi);
            y = 100 + 50 * std::sin(phi);
            break;
        case Ellipse: {
            const double u = 50 * std::cos(phi);
            const double w = 25 * std::sin(phi);
            x = u * std::cos(0.5) - w * std::sin(0.5);
            y = 100 + u * std::sin(0.5) + w * std::cos(0.5);
            break;
        }
        }
        points.push_back(x + noise(random));
        points.push_back(y + noise(random));
    }
    return points;
}

void FitOrthogonal(benchmark::State& state, FitShape shape, bool halving = false)
{
    const auto count = state.range(0);
    FitOptions options;
    options.method = FitMethod::Orthogonal;
    options.aprioriSigma = 0.5;
    options.threads = int(state.range(1));
    std::vector<double> points = NoisyPoints(shape, count);
    std::vector<double> adjusted(points.size());
    std::size_t peak = 0;
    int iterations = 0;

    for (auto _ : state) {
        std::ostringstream report;
        FitData request;
        request.pointCount = std::int32_t(count);
        request.points = points.data();
        FitData result;
        result.points = adjusted.data();
        result.wantAdjusted = 1;
        result.wantResiduals = 1;

        AllocationCounter::ResetPeak();
        const std::size_t before = AllocationCounter::CurrentBytes();
        auto engine = halving ? CreateHalving(shape, report, options) : CreateBestFit(shape, report, options);
        const bool solved = engine->Solve(request, result);
        engine.reset();
        peak = AllocationCounter::PeakBytes() - before;
        if (!solved)
            state.SkipWithError("no solution");
        iterations = result.iterations;
        benchmark::DoNotOptimize(result.solution[0]);
    }

    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_B_per_point"] = double(peak) / double(count);
    state.counters["fit_iterations"] = iterations;
    state.counters["ns_per_point"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ns_per_point_iteration"] =
        benchmark::Counter(double(count) * std::max(iterations, 1),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OrthogonalEllipse(benchmark::State& state) { FitOrthogonal(state, Ellipse); }
void BM_OrthogonalCircle(benchmark::State& state) { FitOrthogonal(state, Circle); }
void BM_OrthogonalLine(benchmark::State& state) { FitOrthogonal(state, Line); }
void BM_OrthogonalEllipseHalving(benchmark::State& state) { FitOrthogonal(state, Ellipse, true); }
void BM_OrthogonalCircleHalving(benchmark::State& state) { FitOrthogonal(state, Circle, true); }

// The halving step beside the damped one, on one thread.
void Compared(benchmark::internal::Benchmark* b)
{
    for (const int count : {10000, 1000000})
        b->Args({count, 1});
    b->ArgNames({"points", "threads"});
    b->Unit(benchmark::kMillisecond);
    b->UseRealTime();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (const int threads : {1, 0})
        for (const int count : {10000, 100000, 1000000})
            b->Args({count, threads});
    b->ArgNames({"points", "threads"});
    b->Unit(benchmark::kMillisecond);
    // Wall time: with threads the calling thread's CPU time says nothing.
    b->UseRealTime();
}

} // namespace

BENCHMARK(BM_OrthogonalEllipse)->Apply(Sizes);
BENCHMARK(BM_OrthogonalCircle)->Apply(Sizes);
BENCHMARK(BM_OrthogonalLine)->Apply(Sizes);
BENCHMARK(BM_OrthogonalEllipseHalving)->Apply(Compared);
BENCHMARK(BM_OrthogonalCircleHalving)->Apply(Compared);
