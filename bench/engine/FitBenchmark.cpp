// Fits of 10^3 to 10^6 seeded noisy points for each figure, on one thread and
// on one per core, against the fused single-pass floor of the same figure.
//
//   build/release/bench/engine/engine_bench --benchmark_filter=Ellipse
//
// Counters of BM_Fit*: ns_per_point (the whole fit), ns_per_point_iteration
// (the fit's time over n times its iterations: the setup and the residual
// pass are charged to the iterations too), floor_ns_per_point (one floor
// pass, FusedFloor.h, timed in the same benchmark: the median of 7),
// vs_floor (ns_per_point_iteration over floor_ns_per_point), peak_B_per_point
// (the engine's peak heap use) and fit_iterations. The second argument is
// the threads (FitOptions::threads; 0 is one per core).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "bench/engine/FusedFloor.h"
#include "bench/support/AllocationCounter.h"
#include "engine/BestFit.h"

namespace {

std::vector<double> NoisyPoints(FitShape shape, std::int64_t count)
{
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> points;
    points.reserve(std::size_t(count) * 2);
    for (std::int64_t i = 0; i < count; ++i) {
        const double phi = 6.283185307179586 * unit(random);
        const double noise = unit(random) - 0.5;
        double x = 0;
        double y = 0;
        switch (shape) {
        case Line:
            x = -50 + 100 * unit(random);
            y = 0.5 * x + 100 + noise;
            break;
        case Circle:
            x = 50 * std::cos(phi);
            y = 100 + 50 * std::sin(phi) + noise;
            break;
        case Ellipse: {
            const double u = 50 * std::cos(phi);
            const double w = 25 * std::sin(phi) + noise;
            x = u * std::cos(0.5) - w * std::sin(0.5);
            y = 100 + u * std::sin(0.5) + w * std::cos(0.5);
            break;
        }
        }
        points.push_back(x);
        points.push_back(y);
    }
    return points;
}

// The median time of one floor pass, in nanoseconds.
double FloorNanoseconds(FitShape shape, const std::vector<double>& points, const double* unknowns)
{
    std::vector<double> times;
    for (int k = 0; k < 7; ++k) {
        const auto start = std::chrono::steady_clock::now();
        const FloorSums sums = FloorPass(shape, points.data(), points.size() / 2, unknowns);
        benchmark::DoNotOptimize(sums);
        times.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Fit(benchmark::State& state, FitShape shape)
{
    const auto count = state.range(0);
    FitOptions options;
    options.threads = int(state.range(1));
    std::vector<double> points = NoisyPoints(shape, count);
    std::vector<double> adjusted(points.size());
    std::size_t peak = 0;
    int iterations = 0;
    double solution[5] = {};
    double seconds = 0;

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
        const auto start = std::chrono::steady_clock::now();
        auto engine = CreateBestFit(shape, report, options);
        const bool solved = engine->Solve(request, result);
        engine.reset();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = AllocationCounter::PeakBytes() - before;
        if (!solved)
            state.SkipWithError("no solution");
        iterations = result.iterations;
        std::copy(result.solution, result.solution + 5, solution);
        benchmark::DoNotOptimize(result.solution[0]);
    }

    const double floor = FloorNanoseconds(shape, points, solution) / double(count);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_B_per_point"] = double(peak) / double(count);
    state.counters["fit_iterations"] = iterations;
    state.counters["ns_per_point"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ns_per_point_iteration"] =
        benchmark::Counter(double(count) * iterations,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["floor_ns_per_point"] = floor;
    const double perIteration = 1e9 * seconds / double(state.iterations()) / double(count) / iterations;
    state.counters["vs_floor"] = perIteration / floor;
}

// One floor pass per benchmark iteration, at the points' provisional-like
// unknowns (the fitted figure's own values).
void Floor(benchmark::State& state, FitShape shape)
{
    const auto count = state.range(0);
    const std::vector<double> points = NoisyPoints(shape, count);
    const double unknowns[3][5] = {{0.5, 100}, {0, 100, 50}, {0, 100, 50, 25, 0.5}};
    for (auto _ : state) {
        const FloorSums sums = FloorPass(shape, points.data(), std::size_t(count), unknowns[shape]);
        benchmark::DoNotOptimize(sums);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_point"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FitLine(benchmark::State& state) { Fit(state, Line); }
void BM_FitCircle(benchmark::State& state) { Fit(state, Circle); }
void BM_FitEllipse(benchmark::State& state) { Fit(state, Ellipse); }
void BM_FloorLine(benchmark::State& state) { Floor(state, Line); }
void BM_FloorCircle(benchmark::State& state) { Floor(state, Circle); }
void BM_FloorEllipse(benchmark::State& state) { Floor(state, Ellipse); }

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 0})
        for (std::int64_t count = 1000; count <= 1000000; count *= 10)
            b->Args({count, threads});
    // Wall time: with several threads the CPU time of the calling thread
    // says nothing.
    b->ArgNames({"points", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_FitLine)->Apply(Sizes);
BENCHMARK(BM_FitCircle)->Apply(Sizes);
BENCHMARK(BM_FitEllipse)->Apply(Sizes);
BENCHMARK(BM_FloorLine)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorCircle)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorEllipse)->Arg(1000000)->Unit(benchmark::kMillisecond);
