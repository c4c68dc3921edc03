// The points file as the generators write it, at survey coordinates: the one
// read of an open (check and collect in one pass) from 10^3 to 10^6 points,
// on all cores and on one, 10^6 points with names, precision and use flags,
// the check alone, the stream reader ReadPoints, and
// the save (QSaveFile, fsync included) of 10^6 points. Each reports the time
// per point and, for the reads, the peak heap per point.
//
//   build/bench/bench/document/points_bench
//   build/bench/bench/document/points_bench --benchmark_filter=Open
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/AllocationCounter.h"
#include "document/PointsFile.h"
#include "document/SaveFile.h"
#include "document/TestPoints.h"

namespace {

constexpr std::int32_t kMillion = 1000000;

// Generated files of n points in a folder of their own for the whole run.
class Workspace {
public:
    static Workspace& Get()
    {
        static Workspace workspace;
        return workspace;
    }

    struct File {
        std::string path;
        std::string text;
        std::vector<double> points;
    };

    const File& Points(std::int32_t n)
    {
        auto found = m_files.find(n);
        if (found != m_files.end())
            return found->second;
        File file;
        file.path = (m_folder / ("points-" + std::to_string(n) + ".txt")).string();
        TestPointsEllipse ellipse(412345.678, 5712345.01, 50, 25, 0.5);
        ellipse.SetSeed(20240611);
        std::ostringstream out;
        ellipse.Generate(n, out);
        file.text = out.str();
        std::ofstream(file.path, std::ios::binary) << file.text;
        file.points = LoadPointsFromText(file.text).points;
        return m_files.emplace(n, std::move(file)).first->second;
    }

    std::string Output(const std::string& name) const { return (m_folder / name).string(); }

    ~Workspace()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    Workspace()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvemorrin-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
    }

    std::filesystem::path m_folder;
    std::map<std::int32_t, File> m_files;
};

void ReportPerPoint(benchmark::State& state, std::size_t bytes, std::int64_t points)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["ns_per_point"] =
        benchmark::Counter(double(points), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What opening a file costs: the one read that checks and collects.
void Open(benchmark::State& state, int threads)
{
    const std::int32_t n = std::int32_t(state.range(0));
    const Workspace::File& file = Workspace::Get().Points(n);
    PointsReadOptions options;
    options.threads = threads;
    std::size_t peak = 0;
    for (auto _ : state) {
        AllocationCounter::ResetPeak();
        const std::size_t before = AllocationCounter::CurrentBytes();
        PointsRead read = LoadPointsFile(file.path, options);
        peak = std::max(peak, AllocationCounter::PeakBytes() - before);
        if (read.points.size() != 2 * std::size_t(n))
            state.SkipWithError("points lost");
        benchmark::DoNotOptimize(read.points.data());
    }
    ReportPerPoint(state, file.text.size(), n);
    state.counters["peak_heap_B_per_point"] = double(peak) / double(n);
}

void BM_Open(benchmark::State& state)
{
    Open(state, 0);
}

void BM_OpenOneThread(benchmark::State& state)
{
    Open(state, 1);
}

// The same points with a name, sx, sy and a use flag each, as the writer
// keeps them: a columns line and four fields after y.
void BM_OpenWithColumns(benchmark::State& state)
{
    Workspace& workspace = Workspace::Get();
    const Workspace::File& file = workspace.Points(kMillion);
    PointData data;
    for (std::size_t i = 0; i < file.points.size() / 2; ++i) {
        data.ids.push_back("P" + std::to_string(i + 1000));
        data.precision.sx.push_back(0.002);
        data.precision.sy.push_back(0.003);
        data.used.push_back(i % 50 == 0 ? 0 : 1);
    }
    std::string text;
    WritePointsText(file.points, data, [&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    const std::string path = workspace.Output("columns.txt");
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        PointsRead read = LoadPointsFile(path);
        if (read.data.ids.size() != std::size_t(kMillion))
            state.SkipWithError("names lost");
        benchmark::DoNotOptimize(read.points.data());
    }
    ReportPerPoint(state, text.size(), kMillion);
}

// The check alone (nothing collected), from the file and from memory.
void BM_CheckFile(benchmark::State& state)
{
    const Workspace::File& file = Workspace::Get().Points(kMillion);
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPointsFile(file.path));
    ReportPerPoint(state, file.text.size(), kMillion);
}

void BM_CheckText(benchmark::State& state)
{
    const Workspace::File& file = Workspace::Get().Points(kMillion);
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPointsText(file.text));
    ReportPerPoint(state, file.text.size(), kMillion);
}

// ReadPoints, the reader of a stream, which the generators' text goes
// through.
void BM_ReadPointsStream(benchmark::State& state)
{
    const Workspace::File& file = Workspace::Get().Points(kMillion);
    for (auto _ : state) {
        std::ifstream in(file.path);
        std::vector<double> points;
        ReadPoints(in, points);
        benchmark::DoNotOptimize(points.data());
    }
    ReportPerPoint(state, file.text.size(), kMillion);
}

// A save over an existing file: temporary file, fsync, rename.
void BM_Save(benchmark::State& state)
{
    Workspace& workspace = Workspace::Get();
    const Workspace::File& file = workspace.Points(kMillion);
    const std::string target = workspace.Output("saved.txt");
    for (auto _ : state) {
        if (!WritePoints(target, file.points))
            state.SkipWithError("not saved");
    }
    ReportPerPoint(state, file.text.size(), kMillion);
}

void BM_FormatNumbers(benchmark::State& state)
{
    const Workspace::File& file = Workspace::Get().Points(kMillion);
    std::size_t length = 0;
    char text[kMaxPointsNumberText];
    for (auto _ : state) {
        for (std::size_t i = 0; i < 20000; ++i)
            length += std::size_t(FormatPointsNumberTo(text, file.points[i]) - text);
    }
    benchmark::DoNotOptimize(length);
    state.counters["ns_per_number"] = benchmark::Counter(double(state.iterations()) * 20000,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Generate(benchmark::State& state)
{
    for (auto _ : state) {
        TestPointsEllipse ellipse(0, 100, 50, 25, 0.5);
        ellipse.SetSeed(1);
        std::ostringstream out;
        ellipse.Generate(kMillion, out);
        benchmark::DoNotOptimize(out.str().size());
    }
    ReportPerPoint(state, Workspace::Get().Points(kMillion).text.size(), kMillion);
}

} // namespace

// Five runs each; the median is the figure to quote.
#define POINTS_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()

POINTS_BENCHMARK(BM_Open)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion);
POINTS_BENCHMARK(BM_OpenOneThread)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kMillion);
POINTS_BENCHMARK(BM_OpenWithColumns);
POINTS_BENCHMARK(BM_CheckFile);
POINTS_BENCHMARK(BM_CheckText);
POINTS_BENCHMARK(BM_ReadPointsStream);
POINTS_BENCHMARK(BM_Save);
POINTS_BENCHMARK(BM_Generate);
BENCHMARK(BM_FormatNumbers)->Unit(benchmark::kMicrosecond);
