#include "cli/PlotImage.h"

#include <QByteArray>
#include <QGuiApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "document/SaveFile.h"
#include "views/PlotExport.h"
#include "views/PlotRenderer.h"

namespace {

// Qt's own notes ("XDG_RUNTIME_DIR not set" and the like) mean nothing to
// the user of a batch command; only its critical messages get through.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message);

QtMessageHandler s_previousHandler = nullptr;

void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        if (s_previousHandler != nullptr)
            s_previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

// A Qt application for as long as it lives, when the process has none.
class GuiApplicationScope {
public:
    GuiApplicationScope()
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        // Qt's application sets the C library's locale from the environment;
        // the rest of the process relies on the classic one.
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_locale = current != nullptr ? current : "C";
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        s_previousHandler = qInstallMessageHandler(QuietMessages);
        m_application = std::make_unique<QGuiApplication>(s_argc, s_argv);
    }
    ~GuiApplicationScope()
    {
        if (m_application == nullptr)
            return;
        m_application.reset();
        qInstallMessageHandler(s_previousHandler);
        std::setlocale(LC_ALL, m_locale.c_str());
    }
    GuiApplicationScope(const GuiApplicationScope&) = delete;
    GuiApplicationScope& operator=(const GuiApplicationScope&) = delete;

private:
    // The application keeps references to these for its whole life.
    static inline char s_name[] = "halvemorrin-fit";
    static inline char* s_argv[] = {s_name, nullptr};
    static inline int s_argc = 1;

    std::string m_locale;
    std::unique_ptr<QGuiApplication> m_application;
};

} // namespace

bool WritePlotImage(const std::string& path, PlotFormat format, FitShape shape,
                    const std::vector<double>& points, const std::vector<double>& adjusted,
                    const std::vector<double>& solution, std::string& error,
                    const std::vector<std::size_t>& flagged, const std::vector<std::size_t>& rejected)
{
    const GuiApplicationScope application;

    const QRect client(0, 0, kPlotImageWidth, kPlotImageHeight);
    PlotRenderer renderer;
    renderer.SetData(shape, points, adjusted, solution, client);
    renderer.SetFlagged(flagged);
    renderer.SetRejected(rejected);

    // The whole picture first, into memory, so that nothing is written when
    // drawing fails, and the file is replaced in one step.
    const PlotFileFormat fileFormat = format == PlotFormat::Svg   ? PlotFileFormat::Svg
                                      : format == PlotFormat::Pdf ? PlotFileFormat::Pdf
                                                                  : PlotFileFormat::Png;
    QString reason;
    const QByteArray bytes = EncodePlot(renderer, client, fileFormat, reason);
    if (bytes.isEmpty()) {
        error = path + ": " + reason.toStdString();
        return false;
    }

    const SaveFileResult saved = SaveBytes(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!saved.saved) {
        error = path + ": cannot write the plot: " + saved.reason;
        return false;
    }
    return true;
}
