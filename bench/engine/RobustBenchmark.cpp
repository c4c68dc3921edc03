// The robust estimation against gross errors beside the plain orthogonal
// circle: 10^5 seeded points on a circle with normal noise of 0.5, fitted
// by Fit with MSAC (and with LMedS and with Huber's reweighting after
// MSAC), and by the plain orthogonal fit. The target: the robust fit takes
// at most twice the time of the plain fit of clean points.
//
//   build/bench/bench/engine/engine_bench --benchmark_filter=Robust
//
// The first argument is the threads (FitSettings::threads; 0 is one per
// core), the second the points in a hundred that are gross errors, 5 to 50
// off the circle (0 or 20): the plain fit of such points needs many more
// iterations than that of clean ones.
// Counters: ns_per_point, and rejected (the points the robust fit rejected).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/Fit.h"

namespace {

constexpr std::int64_t kPoints = 100000;

std::vector<double> CircleWithGrossErrors(std::int64_t percent)
{
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.5);
    std::vector<double> points;
    points.reserve(2 * kPoints);
    for (std::int64_t i = 0; i < kPoints; ++i) {
        const double phi = 6.283185307179586 * unit(random);
        double r = 500;
        if (i % 100 < percent)
            r += (unit(random) < 0.5 ? -1 : 1) * (5 + 45 * unit(random));
        points.push_back(1000 + r * std::cos(phi) + noise(random));
        points.push_back(-300 + r * std::sin(phi) + noise(random));
    }
    return points;
}

void Run(benchmark::State& state, RobustMethod robust, Reweighting reweight)
{
    static const std::vector<double> clean = CircleWithGrossErrors(0);
    static const std::vector<double> gross = CircleWithGrossErrors(20);
    const std::vector<double>& points = state.range(1) == 0 ? clean : gross;
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = 0.5;
    settings.robust = robust;
    settings.reweight = reweight;
    settings.threads = int(state.range(0));
    settings.pointResults = false;
    std::size_t rejected = 0;
    for (auto _ : state) {
        const FitResult result = Fit(points, Circle, 1, settings);
        if (!result.Solved())
            state.SkipWithError("no solution");
        rejected = result.Rejected().size();
        benchmark::DoNotOptimize(result.Solution().data());
    }
    state.counters["ns_per_point"] =
        benchmark::Counter(double(kPoints) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.counters["rejected"] = double(rejected);
}

void BM_RobustPlainOrthogonalCircle(benchmark::State& state) { Run(state, RobustMethod::None, Reweighting::None); }
void BM_RobustMsacCircle(benchmark::State& state) { Run(state, RobustMethod::Msac, Reweighting::None); }
void BM_RobustLmedsCircle(benchmark::State& state) { Run(state, RobustMethod::Lmeds, Reweighting::None); }
void BM_RobustMsacHuberCircle(benchmark::State& state) { Run(state, RobustMethod::Msac, Reweighting::Huber); }

} // namespace

BENCHMARK(BM_RobustPlainOrthogonalCircle)->ArgsProduct({{1, 0}, {0, 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustMsacCircle)->ArgsProduct({{1, 0}, {0, 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustLmedsCircle)->ArgsProduct({{1, 0}, {0, 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustMsacHuberCircle)->ArgsProduct({{1, 0}, {0, 20}})->Unit(benchmark::kMillisecond);
