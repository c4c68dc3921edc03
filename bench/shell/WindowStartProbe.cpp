// The window program's start-up as main() does it, up to the first paint of
// the plot that shows a fitted figure; then the process ends at once.
//
//   window_start_probe FILE [--figure line|circle|ellipse]
//
// Prints one line, "first_fit_s=S", the seconds from the entry of main to
// that paint. The whole-process wall time and peak memory are what the
// caller measures (the window benchmark does).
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
#include "shell/CommandLine.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotWnd.h"

namespace {

QElapsedTimer g_clock;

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
                std::printf("first_fit_s=%.6f\n", g_clock.nsecsElapsed() / 1e9);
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

    CommandLineInfo commandLine;
    commandLine.fileName = QString::fromLocal8Bit(argv[1]);
    // Settings of its own, so that a run neither reads nor changes the
    // user's window layout and recent files.
    const QString settings = QStringLiteral("/tmp/window_start_probe-%1.ini").arg(::getpid());
    CHalvemorrinApp app(std::make_unique<AppSettings>(settings));
    const double beforeInit = g_clock.nsecsElapsed() / 1e9;
    if (!app.InitInstance(commandLine))
        return 1;
    if (qEnvironmentVariableIsSet("PROBE_VERBOSE"))
        std::fprintf(stderr, "init %.3f .. %.3f\n", beforeInit, g_clock.nsecsElapsed() / 1e9);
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
