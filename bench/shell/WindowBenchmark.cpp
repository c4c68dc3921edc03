// The window with 10^3 ... 10^6 points, as the user meets it: opening a
// file to the fit on screen (in this process, and as a whole process from
// start-up), every re-fit after a click, a change of figure, and Tools ›
// Generate with up to 10^7 points. The form is shown on the offscreen
// platform and the document's work goes through the same runner as in the
// program (a thread of its own); each measurement ends when the plot has
// painted the new fit.
//
//   build/bench/bench/shell/window_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Counters: ns_per_point and, for the in-process cases, peak_B_per_point,
// the peak of the heap (operator new and malloc together) during the
// operation above what it held before, per point. The whole-process case
// gives peak_MB and peak_B_per_point from the process's peak resident size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>

#include <atomic>
#include <cstdio>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/EllipseFiles.h"
#include "bench/support/HeapPeak.h"
#include "document/CHalvemorrinDoc.h"
#include "document/ReportSink.h"
#include "document/TestPoints.h"
#include "document/WorkProgress.h"
#include "shell/BackgroundWork.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotWnd.h"

extern char** environ;

namespace {

class NoReport : public ReportSink {
public:
    void ClearReport() override {}
    void AppendReportLine(const std::string&) override {}
};

// A document and its form on screen, with the program's runner for long
// work and every confirmation answered Yes.
class Window {
public:
    Window() : view(&doc), work(&view)
    {
        doc.SetReportSink(&report);
        doc.SetWorkRunner([this](const QString& title, WorkProgress& progress, const std::function<void()>& job) {
            work.Run(title, progress, job);
        });
        view.SetConfirmationBox([](QWidget*, const QString&, const QString&) { return 6; });
        view.resize(1000, 500);
        view.show();
        view.OnInitialUpdate();
        view.Plot()->installEventFilter(&m_paints);
        Settle();
    }

    // Until the plot has painted since the last call.
    void WaitForPaint()
    {
        const int before = m_paints.count;
        while (m_paints.count == before)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    NoReport report;
    CHalvemorrinDoc doc;
    CHalvemorrinView view;
    BackgroundWork work;

private:
    struct PaintCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
        int count = 0;
    } m_paints;
};

// File › Open of an n-point file, to the line fit on screen.
void BM_OpenToFitOnScreen(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const QString path = EllipsePointsFile(n);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        HeapPeak heap;
        state.ResumeTiming();
        if (!window->doc.OnOpenDocument(path))
            state.SkipWithError("not opened");
        window->WaitForPaint();
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        window.reset();
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// A click that adds a point and one that removes it again, each re-fitting
// and refilling the grids and the plot: one iteration is one click.
void BM_RefitAfterClick(benchmark::State& state, FitShape shape)
{
    const std::int64_t n = state.range(0);
    Window window;
    window.doc.m_shape = shape;
    window.doc.OnOpenDocument(EllipsePointsFile(n));
    Window::Settle();
    double peak = 0;
    bool add = true;
    for (auto _ : state) {
        state.PauseTiming();
        HeapPeak heap;
        state.ResumeTiming();
        if (add)
            window.view.OnAddObservation(10, 90);
        else
            window.view.OnRemoveObservation(10, 90);
        window.WaitForPaint();
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
        add = !add;
    }
    if (window.doc.m_solution.empty())
        state.SkipWithError("no solution");
    ReportPerPoint(state, n, peak);
}

// Choosing another figure in the combo box: Line and Ellipse in turn.
void BM_ChangeFigure(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    Window window;
    window.doc.OnOpenDocument(EllipsePointsFile(n));
    Window::Settle();
    double peak = 0;
    bool ellipse = true;
    for (auto _ : state) {
        state.PauseTiming();
        HeapPeak heap;
        state.ResumeTiming();
        window.view.ShapeCombo()->setCurrentIndex(ellipse ? Ellipse : Line);
        window.WaitForPaint();
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        state.ResumeTiming();
        ellipse = !ellipse;
    }
    ReportPerPoint(state, n, peak);
}

// Tools › Generate Test Ellipse with n points, to their fit on screen.
void BM_GenerateToFitOnScreen(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        window->doc.SetGeneratorSeed(7u);
        window->doc.SetTestPointsDialog([n](TestPointsSettings& settings) {
            settings.figure = Ellipse;
            settings.count = std::int32_t(n);
            return true;
        });
        HeapPeak heap;
        state.ResumeTiming();
        window->doc.OnGenerateTestEllipse();
        window->WaitForPaint();
        state.PauseTiming();
        peak = std::max(peak, heap.Stop());
        if (window->doc.m_points.size() != std::size_t(2 * n))
            state.SkipWithError("not generated");
        window.reset();
        state.ResumeTiming();
    }
    ReportPerPoint(state, n, peak);
}

// The program itself, from its start with the file on the command line to
// the first paint of the fitted line, as a whole process: the probe starts
// as main() does and ends itself after that paint, reporting its own peak
// resident memory.
void BM_StartWithFileWholeProcess(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    std::string file = EllipsePointsFile(n).toStdString();
    std::string probe = WINDOW_START_PROBE;
    char* argv[] = {probe.data(), file.data(), nullptr};
    long peakKilobytes = 0;
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            state.SkipWithError("cannot start the probe");
            break;
        }
        std::string said;
        char buffer[256];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, std::size_t(got));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        double seconds = 0;
        long kilobytes = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0
            || std::sscanf(said.c_str(), "first_fit_s=%lf peak_kB=%ld", &seconds, &kilobytes) != 2) {
            state.SkipWithError("the probe failed");
            break;
        }
        peakKilobytes = std::max(peakKilobytes, kilobytes);
    }
    ReportPerPoint(state, n, -1);
    state.counters["peak_MB"] = double(peakKilobytes) / 1024.0;
    state.counters["peak_B_per_point"] = double(peakKilobytes) * 1024.0 / double(n);
}

} // namespace

BENCHMARK(BM_OpenToFitOnScreen)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RefitAfterClick, Line, Line)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RefitAfterClick, Ellipse, Ellipse)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChangeFigure)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GenerateToFitOnScreen)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartWithFileWholeProcess)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
