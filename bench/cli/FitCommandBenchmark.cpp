// halvemorrin-fit as a whole process, start-up, reading and writing
// included, on points files that the program itself generates first: the
// ellipse from 10^3 to 10^7 points, the other outputs and figures at 10^6,
// and a batch of 1,000 files of 1,000 points in one run against one run per
// file. Each case reports the time per point and the peak memory per point
// (the process's own resident high-water mark, start-up included).
//
//   build/bench/bench/cli/cli_bench
//   build/bench/bench/cli/cli_bench --benchmark_filter='Ellipse/text'
//   build/bench/bench/cli/cli_bench --benchmark_filter=Batch
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/MeasuredChild.h"

extern char** environ;

namespace {

struct Run {
    int status = -1;
    long peakKilobytes = 0;
};

// Runs the program with standard input, output and error on /dev/null.
Run RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {HALVEMORRIN_FIT_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = StartMeasuredChild(argv, environment, in, out, out);
    ::close(in);
    ::close(out);
    const MeasuredChild measured = WaitMeasuredChild(child);
    return {measured.status, measured.peakKilobytes};
}

// A folder of generated points files, made once for all benchmarks and
// removed at the end.
class Files {
public:
    static Files& Get()
    {
        static Files instance;
        return instance;
    }

    // The ellipse (or the figure) with n points, generated on first use.
    const std::string& Points(const std::string& figure, std::int64_t n)
    {
        const std::string key = figure + "-" + std::to_string(n);
        auto found = m_files.find(key);
        if (found != m_files.end())
            return found->second;
        const std::string path = m_folder + "/" + key + ".txt";
        if (RunProgram({"--generate", figure, "--count", std::to_string(n), "--seed", "1", "--out", path}).status != 0)
            throw std::runtime_error("cannot generate " + path);
        return m_files.emplace(key, path).first->second;
    }

    // count files of n ellipse points each, with different seeds.
    const std::vector<std::string>& Batch(int count, std::int64_t n)
    {
        if (!m_batch.empty())
            return m_batch;
        for (int i = 0; i < count; ++i) {
            const std::string path = m_folder + "/batch-" + std::to_string(i) + ".txt";
            if (RunProgram({"--generate", "ellipse", "--count", std::to_string(n), "--seed", std::to_string(i + 1),
                            "--out", path})
                    .status != 0)
                throw std::runtime_error("cannot generate " + path);
            m_batch.push_back(path);
        }
        return m_batch;
    }

    std::string Output(const std::string& name) const { return m_folder + "/" + name; }

    ~Files()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    Files()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvemorrin-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_folder = pattern;
    }

    std::string m_folder;
    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_batch;
};

// One process per iteration; per point: the time and the peak memory.
void RunCase(benchmark::State& state, const std::vector<std::string>& arguments, std::int64_t points,
             int expectedStatus = 0)
{
    long peak = 0;
    for (auto _ : state) {
        const Run run = RunProgram(arguments);
        if (run.status != expectedStatus) {
            state.SkipWithError("unexpected exit status");
            break;
        }
        peak = std::max(peak, run.peakKilobytes);
    }
    state.counters["points"] = double(points);
    state.counters["ns_per_point"] =
        benchmark::Counter(double(points), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["peak_B_per_point"] = double(peak) * 1024.0 / double(points);
}

// The ellipse, report to standard output, 10^3 ... 10^7 points.
void BM_Ellipse(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    RunCase(state, {"--shape", "ellipse", Files::Get().Points("ellipse", n)}, n);
}

// The other outputs and figures at 10^6 points.
void BM_Output(benchmark::State& state, const char* figure, const char* output)
{
    const std::int64_t n = 1000000;
    Files& files = Files::Get();
    std::vector<std::string> arguments = {"--shape", figure};
    const std::string mode = output;
    if (mode == "json")
        arguments.push_back("--json");
    else if (mode != "text")
        arguments.insert(arguments.end(), {"--plot", files.Output(std::string("plot.") + output)});
    arguments.push_back(files.Points(figure, n));
    RunCase(state, arguments, n);
}

void BM_Generate(benchmark::State& state)
{
    const std::int64_t n = 1000000;
    RunCase(state,
            {"--generate", "ellipse", "--count", std::to_string(n), "--seed", "2", "--out",
             Files::Get().Output("generated.txt")},
            n);
}

constexpr int kBatchFiles = 1000;
constexpr std::int64_t kBatchPoints = 1000;

// 1,000 files of 1,000 points in one run, on all cores.
void BM_Batch_OneRun(benchmark::State& state)
{
    std::vector<std::string> arguments = {"--shape", "ellipse"};
    const std::vector<std::string>& files = Files::Get().Batch(kBatchFiles, kBatchPoints);
    arguments.insert(arguments.end(), files.begin(), files.end());
    RunCase(state, arguments, kBatchFiles * kBatchPoints);
}

// The same files, one run of the program per file, one after the other.
void BM_Batch_RunPerFile(benchmark::State& state)
{
    const std::vector<std::string>& files = Files::Get().Batch(kBatchFiles, kBatchPoints);
    long peak = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            const Run run = RunProgram({"--shape", "ellipse", file});
            if (run.status != 0) {
                state.SkipWithError("unexpected exit status");
                return;
            }
            peak = std::max(peak, run.peakKilobytes);
        }
    }
    const double points = double(kBatchFiles * kBatchPoints);
    state.counters["points"] = points;
    state.counters["ns_per_point"] =
        benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

} // namespace

// A run takes from milliseconds to seconds: five repetitions of one run each
// give a median that other work on the machine does not skew much.
#define HALVEMORRIN_PROCESS_BENCHMARK(...)                                                         \
    __VA_ARGS__->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)     \
        ->ReportAggregatesOnly(true)

HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK(BM_Ellipse)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(10000000));
HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK_CAPTURE(BM_Output, Ellipse/json, "ellipse", "json"));
HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK_CAPTURE(BM_Output, Ellipse/png, "ellipse", "png"));
HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK_CAPTURE(BM_Output, Ellipse/svg, "ellipse", "svg"));
HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK_CAPTURE(BM_Output, Circle/text, "circle", "text"));
HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK_CAPTURE(BM_Output, Line/text, "line", "text"));
HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK(BM_Generate));
HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK(BM_Batch_OneRun));
HALVEMORRIN_PROCESS_BENCHMARK(BENCHMARK(BM_Batch_RunPerFile));
