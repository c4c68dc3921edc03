// The window program's start-up as main() does it, up to the first paint of
// the plot that shows a fitted figure; then the process ends at once.
//
//   window_start_probe FILE [--figure line|circle|ellipse]
//
// Prints one line, "first_fit_s=S peak_kB=K": the seconds from the entry of
// main to that paint, and the peak resident memory of the process. The
// whole-process wall time is what the caller measures (the window
// benchmark does).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QComboBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "engine/FigureTable.h"
#include "shell/AppSettings.h"
#include "shell/CHalvemorrinApp.h"
#include "shell/CMainFrame.h"
#include "shell/WindowArguments.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotWnd.h"

namespace {

QElapsedTimer g_clock;

// The high-water mark of this process's resident memory. (What the parent
// learns from wait4 is at least the parent's own size, since a child begins
// as a copy of it.)
long PeakKilobytes()
{
    long peak = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1)
                break;
        std::fclose(status);
    }
    return peak;
}

// Waits for a paint of the plot that draws a figure, then reports and ends
// the process once that paint has reached the window.
class FirstFitWatcher : public QObject {
public:
    explicit FirstFitWatcher(PlotWnd* plot) : m_plot(plot) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_plot && event->type() == QEvent::Paint && !m_plot->Renderer().Parameters().empty()
            && !m_done) {
            m_done = true;
            // After the paint and the flush of the window's backing store.
            QTimer::singleShot(0, [] {
                std::printf("first_fit_s=%.6f peak_kB=%ld\n", g_clock.nsecsElapsed() / 1e9, PeakKilobytes());
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        return false;
    }

private:
    PlotWnd* m_plot;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    g_clock.start();
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_start_probe FILE [--figure line|circle|ellipse]\n");
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvemorrin-bench"));
    QApplication::setOrganizationName(QStringLiteral("halvemorrin-bench"));

    WindowArguments commandLine;
    commandLine.fileName = QString::fromLocal8Bit(argv[1]);
    // Settings of its own, so that a run neither reads nor changes the
    // user's window layout and recent files.
    const QString settings = QStringLiteral("/tmp/window_start_probe-%1.ini").arg(::getpid());
    CHalvemorrinApp app(std::make_unique<AppSettings>(settings));
    if (!app.InitInstance(commandLine))
        return 1;
    PlotWnd* plot = app.View()->Plot();
    FirstFitWatcher realWatcher(plot);
    plot->installEventFilter(&realWatcher);
    if (argc >= 4 && std::strcmp(argv[2], "--figure") == 0) {
        app.View()->ShapeCombo()->setCurrentIndex(FigureFromKey(argv[3]).value_or(Line));
    }
    app.ShowMainWindow();
    QFile::remove(settings);
    return QApplication::exec();
}
