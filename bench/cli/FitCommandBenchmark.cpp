// halvemorrin-fit as a whole process, start-up, reading and writing
// included, on a points file of 10^6 ellipse points that the program itself
// generates first. The wall time of one run is the figure; the target for
// the plain ellipse fit is 2.5 s.
//
//   build/release/bench/cli/cli_bench
//   build/release/bench/cli/cli_bench --benchmark_filter=Ellipse/text
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct ChildRun {
    int status = -1;
    long peakKilobytes = 0;
};

// Runs the program with standard output and error thrown away.
ChildRun Run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {HALVEMORRIN_FIT_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

// A folder with the 10^6-point file, made once for all benchmarks.
class MillionPoints {
public:
    static const MillionPoints& Get()
    {
        static const MillionPoints instance;
        return instance;
    }
    const std::string& File() const { return m_file; }
    std::string Output(const std::string& name) const { return m_folder + "/" + name; }

    ~MillionPoints()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    MillionPoints()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvemorrin-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_folder = pattern;
        m_file = m_folder + "/ellipse-1e6.txt";
        if (Run({"--generate", "ellipse", "--count", "1000000", "--seed", "1", "--out", m_file}).status != 0)
            throw std::runtime_error("cannot generate " + m_file);
    }

    std::string m_folder;
    std::string m_file;
};

void RunCase(benchmark::State& state, std::vector<std::string> arguments, int expectedStatus)
{
    long peak = 0;
    for (auto _ : state) {
        const ChildRun run = Run(arguments);
        if (run.status != expectedStatus) {
            state.SkipWithError("unexpected exit status");
            break;
        }
        peak = std::max(peak, run.peakKilobytes);
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

void BM_Fit(benchmark::State& state, const char* shape, const char* output)
{
    const MillionPoints& data = MillionPoints::Get();
    std::vector<std::string> arguments = {"--shape", shape};
    const std::string mode = output;
    if (mode == "json")
        arguments.push_back("--json");
    else if (mode == "png" || mode == "svg")
        arguments.insert(arguments.end(), {"--plot", data.Output("plot." + mode)});
    arguments.push_back(data.File());
    RunCase(state, arguments, 0);
}

void BM_Generate(benchmark::State& state)
{
    const MillionPoints& data = MillionPoints::Get();
    RunCase(state, {"--generate", "ellipse", "--count", "1000000", "--seed", "2", "--out", data.Output("generated.txt")},
            0);
}

} // namespace

// One run takes most of a second: five repetitions of one run each give a
// median that other builds on the machine do not skew much.
#define HALVEMORRIN_PROCESS_BENCHMARK(...)                                                         \
    BENCHMARK_CAPTURE(__VA_ARGS__)                                                                 \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime()                                                                            \
        ->Iterations(1)                                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)

HALVEMORRIN_PROCESS_BENCHMARK(BM_Fit, Ellipse/text, "ellipse", "text");
HALVEMORRIN_PROCESS_BENCHMARK(BM_Fit, Ellipse/json, "ellipse", "json");
HALVEMORRIN_PROCESS_BENCHMARK(BM_Fit, Ellipse/png, "ellipse", "png");
HALVEMORRIN_PROCESS_BENCHMARK(BM_Fit, Ellipse/svg, "ellipse", "svg");
HALVEMORRIN_PROCESS_BENCHMARK(BM_Fit, Circle/text, "circle", "text");
HALVEMORRIN_PROCESS_BENCHMARK(BM_Fit, Line/text, "line", "text");
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
