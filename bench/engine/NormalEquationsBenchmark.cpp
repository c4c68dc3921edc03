// How much of an ellipse fit goes to forming the normal equations, and what a
// single hand-fused loop over the points would gain over the uBLAS blocks.
//
//   build/release/bench/engine/engine_bench --benchmark_filter=NormalEquations
#include <benchmark/benchmark.h>

#include <random>

#include "engine/MatrixAlgebra.h"

namespace {

struct Equations {
    Matrix a, l;
    DiagonalMatrix p;

    explicit Equations(std::size_t n, std::size_t u)
        : a(n, u)
        , l(n, 1)
        , p(n, n, 0, 0)
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> value(-1, 1);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < u; ++j)
                a(i, j) = value(random);
            l(i, 0) = value(random);
            p(i, i) = 1 + value(random) * value(random);
        }
    }
};

void BM_NormalEquationsUblasBlocks(benchmark::State& state)
{
    const Equations e(std::size_t(state.range(0)), 5);
    Matrix normal, rhs;
    for (auto _ : state) {
        FormNormalEquations(e.a, e.p, e.l, normal, rhs);
        benchmark::DoNotOptimize(normal(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same sums in one loop over the points, using the symmetry of N; only
// for comparison, it does not keep the products of the matrices apart.
void BM_NormalEquationsFusedLoop(benchmark::State& state)
{
    const Equations e(std::size_t(state.range(0)), 5);
    const std::size_t n = e.a.size1();
    for (auto _ : state) {
        double normal[5][5] = {};
        double rhs[5] = {};
        for (std::size_t i = 0; i < n; ++i) {
            const double w = e.p(i, i);
            const double* row = &e.a.data()[i * 5];
            const double wl = w * e.l(i, 0);
            for (int j = 0; j < 5; ++j) {
                const double wa = w * row[j];
                for (int k = j; k < 5; ++k)
                    normal[j][k] += wa * row[k];
                rhs[j] += row[j] * wl;
            }
        }
        benchmark::DoNotOptimize(normal[0][0]);
        benchmark::DoNotOptimize(rhs[0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_NormalEquationsUblasBlocks)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalEquationsFusedLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
