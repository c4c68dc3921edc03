// Fits of 10^3 to 10^6 seeded noisy points for each model, reporting the time
// per point and the engine's peak heap use per point.
//
//   build/release/bench/engine/engine_bench --benchmark_filter=Ellipse
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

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

void Fit(benchmark::State& state, FitShape shape)
{
    const auto count = state.range(0);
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
        auto engine = CreateBestFit(shape, report);
        const bool solved = engine->Solve(request, result);
        peak = AllocationCounter::PeakBytes() - before;
        if (!solved)
            state.SkipWithError("no solution");
        const auto text = report.str();
        iterations = std::atoi(text.substr(text.find("convergence") + 18).c_str());
        benchmark::DoNotOptimize(result.solution[0]);
    }

    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_B_per_point"] = double(peak) / double(count);
    state.counters["fit_iterations"] = iterations;
    state.counters["ns_per_point"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FitLine(benchmark::State& state) { Fit(state, Line); }
void BM_FitCircle(benchmark::State& state) { Fit(state, Circle); }
void BM_FitEllipse(benchmark::State& state) { Fit(state, Ellipse); }

} // namespace

BENCHMARK(BM_FitLine)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitCircle)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitEllipse)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
