#include "cli/PlotImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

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

// The generator gives the size in millimetres, which renderers turn into
// pixels at 90 or 96 dots per inch as they see fit; plain numbers are CSS
// pixels for all of them.
void SizeInPixels(QByteArray& svg, const QSize& size)
{
    const QByteArray start = "<svg width=\"";
    const qsizetype at = svg.indexOf(start);
    if (at < 0)
        return;
    const qsizetype heightValue = svg.indexOf("height=\"", at);
    const qsizetype end = heightValue < 0 ? -1 : svg.indexOf('"', heightValue + 8);
    if (end < 0)
        return;
    const QByteArray replacement = "<svg width=\"" + QByteArray::number(size.width()) + "\" height=\"" +
                                   QByteArray::number(size.height()) + "\"";
    svg.replace(at, end + 1 - at, replacement);
}

} // namespace

bool WritePlotImage(const std::string& path, PlotFormat format, FitShape shape,
                    const std::vector<double>& points, const std::vector<double>& adjusted,
                    const std::vector<double>& solution, std::string& error)
{
    const GuiApplicationScope application;

    const QRect client(0, 0, kPlotImageWidth, kPlotImageHeight);
    PlotRenderer renderer;
    renderer.SetData(shape, points, adjusted, solution, client);

    // The whole picture first, into memory, so that nothing is written when
    // drawing fails, and the file is replaced in one step.
    QByteArray bytes;
    if (format == PlotFormat::Svg) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(client.size());
        svg.setViewBox(client);
        svg.setTitle(QStringLiteral("Halvemorrin plot"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            error = path + ": cannot draw the plot";
            return false;
        }
        renderer.Paint(painter, client);
        painter.end();
        buffer.close();
        SizeInPixels(bytes, client.size());
    } else {
        QImage image(client.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.Paint(painter, client);
        painter.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            error = path + ": cannot encode the plot as PNG";
            return false;
        }
    }

    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly)) {
        error = path + ": cannot write the plot: " + file.errorString().toStdString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = path + ": cannot write the plot: " + file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    return true;
}
