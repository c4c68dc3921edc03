// Appending reports to the output pane's list, and showing a report whose
// observation line runs to megabytes.
//
//   build/release/bench/shell/shell_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <random>
#include <sstream>

#include "engine/BestFit.h"
#include "shell/OutputWnd.h"

namespace {

std::vector<std::string> ReportLines(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("Adj. observations[5,2]((0,1),(1,3),(2,5),(3,7),(4,9)) " + std::to_string(i));
    return lines;
}

// Ten reports of 10^4 lines each, appended one line at a time as the
// narrowest use of the list allows, to a list that is on screen.
void BM_AppendTenReportsLineByLine(benchmark::State& state)
{
    const auto lines = ReportLines(10000);
    for (auto _ : state) {
        COutputWnd pane;
        pane.resize(600, 200);
        pane.show();
        COutputList* list = pane.ReportList();
        for (int report = 0; report < 10; ++report) {
            list->AppendReportLine(std::string(80, '-'));
            for (const auto& line : lines)
                list->AppendReportLine(line);
            QApplication::processEvents();
        }
        benchmark::DoNotOptimize(list->Count());
    }
}

// A verbosity-2 ellipse report of 10^5 points: its observation, residual
// and global-check lines are megabytes long. Appended, painted, then
// scrolled to the far right and painted again.
void BM_ShowVerbosityTwoReport(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<double> points;
    for (int i = 0; i < n; ++i) {
        const double phi = 6.283185307179586 * i / n;
        points.push_back(50 * std::cos(phi) + noise(random));
        points.push_back(25 * std::sin(phi) + noise(random));
    }
    std::ostringstream report;
    {
        auto engine = CreateBestFit(Ellipse, report);
        std::vector<double> adjusted(points.size());
        FitData request;
        request.pointCount = n;
        request.points = points.data();
        request.verbosity = 2;
        FitData result;
        engine->Solve(request, result);
    }
    std::vector<std::string> lines;
    std::istringstream text(report.str());
    std::size_t longest = 0;
    for (std::string line; std::getline(text, line);) {
        longest = std::max(longest, line.size());
        lines.push_back(line);
    }

    for (auto _ : state) {
        COutputWnd pane;
        pane.resize(800, 300);
        pane.show();
        COutputList* list = pane.ReportList();
        list->AppendReportLines(lines);
        QApplication::processEvents();
        benchmark::DoNotOptimize(pane.grab());
        list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        benchmark::DoNotOptimize(pane.grab());
    }
    state.counters["longest_line_MB"] = double(longest) / 1e6;
    state.counters["lines"] = double(lines.size());
}

} // namespace

BENCHMARK(BM_AppendTenReportsLineByLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowVerbosityTwoReport)->Arg(100000)->Unit(benchmark::kMillisecond);
