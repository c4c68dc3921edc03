#include "cli/GuiApplicationScope.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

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

} // namespace

GuiApplicationScope::GuiApplicationScope()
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

GuiApplicationScope::~GuiApplicationScope()
{
    if (m_application == nullptr)
        return;
    m_application.reset();
    qInstallMessageHandler(s_previousHandler);
    std::setlocale(LC_ALL, m_locale.c_str());
}
