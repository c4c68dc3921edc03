// The document without the window, 10^3 ... 10^6 points (10^7 for the
// generation): its re-run of the adjustment, opening a file (reading and
// fitting), and making test points, both straight into the points and the
// old way through points-file text read back.
//
//   build/bench/bench/document/document_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Counters: ns_per_point, and peak_B_per_point, the peak heap of the call
// above what was held before it, per point.
#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <sstream>

#include "bench/support/EllipseFiles.h"
#include "bench/support/HeapPeak.h"
#include "document/CHalvemorrinDoc.h"
#include "document/PointsFile.h"
#include "document/ReportSink.h"
#include "document/TestPoints.h"

namespace {

class CollectingSink : public ReportSink {
public:
    void ClearReport() override { lines.clear(); }
    void AppendReportLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

std::vector<double> EllipsePoints(std::int64_t count)
{
    TestPointsEllipse generator(0, 100, 50, 25, 0.5);
    generator.SetSeed(1);
    std::vector<double> points;
    generator.GeneratePoints(std::int32_t(count), points);
    return points;
}

// RunAdjustment of the figure on n ellipse points, the report handed to a
// report list.
void BM_RunAdjustment(benchmark::State& state, FitShape shape)
{
    const std::int64_t n = state.range(0);
    CHalvemorrinDoc doc;
    CollectingSink sink;
    doc.SetReportSink(&sink);
    doc.m_points = EllipsePoints(n);
    doc.m_shape = shape;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sink.ClearReport();
        HeapPeak heap;
        state.ResumeTiming();
        doc.RunAdjustment();
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
        if (doc.m_solution.empty())
            state.SkipWithError("no solution");
    }
    ReportPerPoint(state, n, peak);
}

// OnOpenDocument of an n-point file: the check, the reading and the line fit.
void BM_OpenDocument(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const QString& path = EllipsePointsFile(n);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CHalvemorrinDoc>();
        HeapPeak heap;
        state.ResumeTiming();
        if (!doc->OnOpenDocument(path))
            state.SkipWithError("not opened");
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        doc.reset();
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// Test points straight into the vector, every coordinate as its ten
// decimals read back.
void BM_GeneratePoints(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    TestPointsEllipse generator(0, 100, 50, 25, 0.5);
    generator.SetSeed(3);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeapPeak heap;
        state.ResumeTiming();
        std::vector<double> points;
        generator.GeneratePoints(std::int32_t(n), points);
        benchmark::DoNotOptimize(points.data());
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        points = std::vector<double>();
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// The same points the old way: points-file text in a string stream, read
// back with ReadPoints.
void BM_GenerateThroughText(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    TestPointsEllipse generator(0, 100, 50, 25, 0.5);
    generator.SetSeed(3);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeapPeak heap;
        state.ResumeTiming();
        std::vector<double> points;
        {
            std::stringstream text;
            generator.Generate(std::int32_t(n), text);
            text.seekg(0);
            ReadPoints(text, points);
        }
        benchmark::DoNotOptimize(points.data());
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        points = std::vector<double>();
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// Tools › Generate Test Ellipse: the points and their fit, without views.
void BM_GenerateTestPoints(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CHalvemorrinDoc>();
        doc->SetGeneratorSeed(7u);
        doc->SetTestPointsDialog([n](TestPointsSettings& settings) {
            settings.count = std::int32_t(n);
            return true;
        });
        HeapPeak heap;
        state.ResumeTiming();
        doc->OnGenerateTestEllipse();
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        if (doc->m_solution.size() != 5)
            state.SkipWithError("no solution");
        doc.reset();
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

} // namespace

BENCHMARK_CAPTURE(BM_RunAdjustment, Line, Line)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RunAdjustment, Ellipse, Ellipse)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenDocument)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GeneratePoints)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GenerateThroughText)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GenerateTestPoints)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
