// The grids and the plot with a million points: filling the points grid,
// sorting it, and one paint of the plot.
//
//   build/release/bench/views/views_bench --benchmark_repetitions=5
//
// Heap figures: peak_new_MB is the peak of what operator new handed out
// during the call (the cell store, the row order); heap_in_use_MB is what
// malloc holds afterwards beyond what it held before, which also covers
// the allocations Qt makes with malloc directly (the row headings' sizes).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <malloc.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "views/PlotRenderer.h"
#include "views/PointsGrid.h"

namespace {

constexpr int kMillion = 1000000;

struct PointSet {
    std::vector<double> provisional;
    std::vector<double> adjusted;
    std::vector<double> residuals;
};

// Noisy points around an ellipse, with their adjusted positions on it.
PointSet EllipsePoints(int count)
{
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    PointSet set;
    set.provisional.reserve(std::size_t(count) * 2);
    set.adjusted.reserve(std::size_t(count) * 2);
    set.residuals.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double phi = 6.283185307179586 * unit(random);
        const double noise = unit(random) - 0.5;
        const double x = 50 * std::cos(phi);
        const double y = 25 * std::sin(phi);
        set.adjusted.push_back(x);
        set.adjusted.push_back(100 + y);
        set.provisional.push_back(x + noise);
        set.provisional.push_back(100 + y - noise);
        set.residuals.push_back(noise * noise);
    }
    return set;
}

double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

PointsGrid& Grid()
{
    static PointsGrid* grid = [] {
        auto* g = new PointsGrid;
        g->resize(520, 260);
        g->Attach();
        g->show();
        QApplication::processEvents();
        return g;
    }();
    return *grid;
}

void BM_PointsGridSetData(benchmark::State& state)
{
    const PointSet points = EllipsePoints(int(state.range(0)));
    PointsGrid& grid = Grid();
    double peak = 0;
    double inUse = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid.SetData(6, {}, {}, {});
        QApplication::processEvents();
        malloc_trim(0);
        const double heapBefore = HeapInUse();
        AllocationCounter::ResetPeak();
        const std::size_t before = AllocationCounter::CurrentBytes();
        state.ResumeTiming();

        grid.SetData(6, points.provisional, points.adjusted, points.residuals);
        // Until the rows are on screen.
        QApplication::processEvents();

        state.PauseTiming();
        peak = double(AllocationCounter::PeakBytes() - before);
        inUse = HeapInUse() - heapBefore;
        state.ResumeTiming();
    }
    state.counters["peak_new_MB"] = peak / 1e6;
    state.counters["heap_in_use_MB"] = inUse / 1e6;
    state.counters["rows"] = grid.RowCount();
}

void BM_PointsGridSort(benchmark::State& state)
{
    const PointSet points = EllipsePoints(int(state.range(0)));
    PointsGrid& grid = Grid();
    grid.SetData(6, points.provisional, points.adjusted, points.residuals);
    QApplication::processEvents();
    bool ascending = true;
    for (auto _ : state) {
        if (!grid.SortRows(PointsGrid::ProvisionalX, ascending))
            state.SkipWithError("sort refused");
        grid.RedrawAll();
        QApplication::processEvents();
        ascending = !ascending;
    }
}

void BM_PlotPaint(benchmark::State& state)
{
    const PointSet points = EllipsePoints(int(state.range(0)));
    const QRect client(0, 0, 800, 600);
    PlotRenderer plot;
    plot.SetData(Ellipse, points.provisional, points.adjusted, {0, 100, 50, 25, 0.3}, client);
    QImage image(client.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        plot.Paint(painter, client);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_PointsGridSetData)->Arg(1000)->Arg(kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointsGridSort)->Arg(1000)->Arg(kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotPaint)->Arg(1000)->Arg(kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
