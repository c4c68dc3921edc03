// The points grid and the plot with 10^3 ... 10^6 points: filling the grid
// to its first paint, sorting it by a column, copying it whole, selecting
// every row, one paint of the plot (also with its confidence ellipse) and
// one of the residual view.
//
//   build/bench/bench/views/views_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Counters: ns_per_point, and peak_B_per_point, the peak heap of the call
// above what was held before it, per point (operator new and malloc both:
// the row headings' sizes are Qt's own malloc).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/support/HeapPeak.h"
#include "views/PlotRenderer.h"
#include "views/PointsGrid.h"
#include "views/ResidualRenderer.h"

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

// SetData with the points, their adjusted positions and residuals, until
// the rows are on screen. The grid takes copies of its own here; in the
// window it shares one with the plot.
void BM_PointsGridSetData(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const PointSet points = EllipsePoints(int(n));
    PointsGrid& grid = Grid();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid.SetData(6, {}, {}, {});
        QApplication::processEvents();
        HeapPeak heap;
        state.ResumeTiming();

        grid.SetData(6, points.provisional, points.adjusted, points.residuals);
        QApplication::processEvents();

        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// "Sort ascending" and "Sort descending" in turn on "Prov. X", until shown.
void BM_PointsGridSort(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const PointSet points = EllipsePoints(int(n));
    PointsGrid& grid = Grid();
    grid.SetData(6, points.provisional, points.adjusted, points.residuals);
    QApplication::processEvents();
    bool ascending = true;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeapPeak heap;
        state.ResumeTiming();
        if (!grid.SortRows(PointsGrid::ProvisionalX, ascending))
            state.SkipWithError("sort refused");
        grid.RedrawAll();
        QApplication::processEvents();
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
        ascending = !ascending;
    }
    ReportPerPoint(state, n, peak);
}

// Edit > Copy with nothing selected: the whole grid as tab-separated text
// at full precision.
void BM_PointsGridCopy(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const PointSet points = EllipsePoints(int(n));
    PointsGrid& grid = Grid();
    grid.SetData(6, points.provisional, points.adjusted, points.residuals);
    QApplication::processEvents();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeapPeak heap;
        state.ResumeTiming();
        const QString text = grid.CopyText(QStringLiteral("Point"), false);
        benchmark::DoNotOptimize(text.constData());
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// Ctrl+A in the grid: every row selected and ringed in the plot.
void BM_PointsGridSelectAll(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const PointSet points = EllipsePoints(int(n));
    PointsGrid& grid = Grid();
    grid.SetData(6, points.provisional, points.adjusted, points.residuals);
    QApplication::processEvents();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid.clearSelection();
        HeapPeak heap;
        state.ResumeTiming();
        grid.selectAll();
        const std::vector<std::size_t> chosen = grid.SelectedPoints();
        benchmark::DoNotOptimize(chosen.data());
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// One paint of the provisional and the adjusted points and the ellipse
// into an 800 x 600 image, with the frame, the legend and the residual
// vectors at their automatic factor (BM_PlotPaint), or without the vectors.
void PaintPlot(benchmark::State& state, double residualScale, bool confidence = false)
{
    const std::int64_t n = state.range(0);
    const PointSet points = EllipsePoints(int(n));
    const QRect client(0, 0, 800, 600);
    PlotRenderer plot;
    plot.SetData(Ellipse, points.provisional, points.adjusted, {0, 100, 50, 25, 0.3}, client);
    plot.SetResidualScale(residualScale);
    if (confidence) {
        ConfidenceEllipse ellipse;
        ellipse.valid = true;
        ellipse.centreY = 100;
        ellipse.semiMajor = 0.4;
        ellipse.semiMinor = 0.1;
        ellipse.rotation = 0.3;
        plot.SetConfidence(ellipse, ConfidenceBand());
    }
    QImage image(client.size(), QImage::Format_RGB32);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeapPeak heap;
        state.ResumeTiming();
        QPainter painter(&image);
        plot.Paint(painter, client);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

void BM_PlotPaint(benchmark::State& state)
{
    PaintPlot(state, PlotRenderer::kAutomaticResidualScale);
}

void BM_PlotPaintWithoutResiduals(benchmark::State& state)
{
    PaintPlot(state, 0.0);
}

// The same with the centre's confidence ellipse.
void BM_PlotPaintWithConfidence(benchmark::State& state)
{
    PaintPlot(state, PlotRenderer::kAutomaticResidualScale, true);
}

// One paint of the residual view of the same points into an 800 x 600
// image: the residuals against the angle around the centre, the ±3 s0
// lines and the frame. The series is made once, as the view makes it once
// per fit.
void BM_ResidualPaint(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const PointSet points = EllipsePoints(int(n));
    const QRect client(0, 0, 800, 600);
    ResidualRenderer renderer;
    renderer.SetSeries(MakeResidualSeries(Ellipse, FitMethod::Orthogonal, points.provisional, {0, 100, 50, 25, 0.3},
                                          ShareValues(points.residuals), 0.1, {0, 7}));
    QImage image(client.size(), QImage::Format_RGB32);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeapPeak heap;
        state.ResumeTiming();
        QPainter painter(&image);
        renderer.Paint(painter, client);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// Making the series: one angle a point, once per fit.
void BM_ResidualSeries(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const PointSet points = EllipsePoints(int(n));
    const SharedValues residuals = ShareValues(points.residuals);
    for (auto _ : state) {
        const ResidualSeries series = MakeResidualSeries(Ellipse, FitMethod::Orthogonal, points.provisional,
                                                         {0, 100, 50, 25, 0.3}, residuals, 0.1, {});
        benchmark::DoNotOptimize(series.along.data());
    }
    ReportPerPoint(state, n, 0);
}

} // namespace

BENCHMARK(BM_PointsGridSetData)->RangeMultiplier(10)->Range(1000, kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointsGridSort)->RangeMultiplier(10)->Range(1000, kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointsGridCopy)->RangeMultiplier(10)->Range(1000, kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointsGridSelectAll)->RangeMultiplier(10)->Range(1000, kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotPaint)->RangeMultiplier(10)->Range(1000, kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotPaintWithoutResiduals)->RangeMultiplier(10)->Range(1000, kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotPaintWithConfidence)->Arg(kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidualPaint)->RangeMultiplier(10)->Range(1000, kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidualSeries)->Arg(kMillion)->Unit(benchmark::kMillisecond)->UseRealTime();
