// The points file at 10^6 points, as the generators write it: check plus
// read (the two passes of an open), write (an atomic save, fsync included),
// and the pieces. Targets: check + read under 0.4 s, write under 0.6 s.
//
//   build/release/bench/document/points_bench
//   build/release/bench/document/points_bench --benchmark_filter=Open
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/AllocationCounter.h"
#include "document/PointsFile.h"
#include "document/SaveFile.h"
#include "document/TestPoints.h"

namespace {

constexpr std::int32_t kPoints = 1000000;

// One generated file of 10^6 points in a folder of its own for the whole run.
struct Workspace {
    std::filesystem::path folder;
    std::string file;
    std::string text;
    std::vector<double> points;

    Workspace()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvemorrin-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        file = (folder / "points.txt").string();

        TestPointsEllipse ellipse(412345.678, 5712345.01, 50, 25, 0.5);
        ellipse.SetSeed(20240611);
        std::ostringstream out;
        ellipse.Generate(kPoints, out);
        text = out.str();
        std::ofstream(file, std::ios::binary) << text;
        std::istringstream in(text);
        ReadPoints(in, points);
    }
    ~Workspace()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Workspace& Shared()
{
    static Workspace workspace;
    return workspace;
}

void ReportSize(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["ns_per_point"] =
        benchmark::Counter(double(state.iterations()) * kPoints, benchmark::Counter::kIsRate |
                                                                     benchmark::Counter::kInvert);
}

// What opening a file costs: the check of the whole file, then the load.
void OpenFile(benchmark::State& state)
{
    Workspace& w = Shared();
    std::size_t peak = 0;
    for (auto _ : state) {
        AllocationCounter::ResetPeak();
        const std::size_t before = AllocationCounter::CurrentBytes();
        if (!CheckPointsFile(w.file))
            state.SkipWithError("rejected");
        peak = AllocationCounter::PeakBytes() - before;
        std::ifstream in(w.file);
        std::vector<double> points;
        ReadPoints(in, points);
        if (points.size() != 2 * std::size_t(kPoints))
            state.SkipWithError("points lost");
        benchmark::DoNotOptimize(points.data());
    }
    ReportSize(state, w.text.size());
    state.counters["check_peak_heap_B"] = double(peak);
}

void CheckFile(benchmark::State& state)
{
    Workspace& w = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPointsFile(w.file));
    ReportSize(state, w.text.size());
}

void ReadFile(benchmark::State& state)
{
    Workspace& w = Shared();
    for (auto _ : state) {
        std::ifstream in(w.file);
        std::vector<double> points;
        ReadPoints(in, points);
        benchmark::DoNotOptimize(points.data());
    }
    ReportSize(state, w.text.size());
}

void CheckText(benchmark::State& state)
{
    Workspace& w = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPointsText(w.text));
    ReportSize(state, w.text.size());
}

// A save over an existing file: temporary file, fsync, rename.
void WriteFile(benchmark::State& state)
{
    Workspace& w = Shared();
    const std::string target = (w.folder / "saved.txt").string();
    for (auto _ : state) {
        if (!WritePoints(target, w.points))
            state.SkipWithError("not saved");
    }
    ReportSize(state, w.text.size());
}

void FormatNumbers(benchmark::State& state)
{
    Workspace& w = Shared();
    std::size_t length = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < 20000; ++i)
            length += FormatPointsNumber(w.points[i]).size();
    }
    benchmark::DoNotOptimize(length);
    state.counters["ns_per_number"] = benchmark::Counter(double(state.iterations()) * 20000,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Generate(benchmark::State& state)
{
    for (auto _ : state) {
        TestPointsEllipse ellipse(0, 100, 50, 25, 0.5);
        ellipse.SetSeed(1);
        std::ostringstream out;
        ellipse.Generate(kPoints, out);
        benchmark::DoNotOptimize(out.str().size());
    }
    ReportSize(state, Shared().text.size());
}

// Five runs each; the median is the figure to quote.
#define POINTS_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()

POINTS_BENCHMARK(OpenFile);
POINTS_BENCHMARK(WriteFile);
POINTS_BENCHMARK(CheckFile);
POINTS_BENCHMARK(ReadFile);
POINTS_BENCHMARK(CheckText);
POINTS_BENCHMARK(Generate);
BENCHMARK(FormatNumbers)->Unit(benchmark::kMicrosecond);

} // namespace
