// The program `halvemorrin`: answers --help and --version on the console,
// explains itself when there is no display, and otherwise runs the
// application until its main window closes.
#include <QApplication>
#include <QIcon>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "document/ConsoleText.h"
#include "shell/AppSettings.h"
#include "shell/CHalvemorrinApp.h"
#include "shell/WindowArguments.h"

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// An error names what the user typed: it reaches the terminal quoted line by
// line, so that an escape sequence or a bidirectional override in an
// argument is shown rather than obeyed.
void PrintError(const QString& text)
{
    const QList<QByteArray> lines = text.toLocal8Bit().split('\n');
    std::string quoted;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            quoted += '\n';
        quoted += ConsoleText(std::string_view(lines[i].constData(), std::size_t(lines[i].size())));
    }
    std::fputs(quoted.c_str(), stderr);
}

bool HasDisplay(const QStringList& arguments)
{
    // A platform chosen by hand (offscreen, vnc ...) needs no display server.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || arguments.contains(QStringLiteral("-platform")))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList raw = Arguments(argc, argv);
    // Options of Qt's own (-style, -platform ...) are known only once the
    // application has taken them, so an error here is decided later.
    const WindowArguments early = ParseWindowArguments(raw);
    if (early.action == WindowArguments::Action::ShowHelp || early.action == WindowArguments::Action::ShowVersion) {
        Print(stdout, early.text);
        return 0;
    }
    if (!HasDisplay(raw)) {
        Print(stderr, QStringLiteral(
                          "halvemorrin: no display to open the window on (neither DISPLAY nor "
                          "WAYLAND_DISPLAY is set).\n"
                          "Start it from a desktop session, or on a virtual X display, for example:\n"
                          "    xvfb-run -a halvemorrin examples/circle.txt\n"));
        return 1;
    }

    // A save into a named pipe whose reader goes away must fail with a
    // message, not end the program and lose the document.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppSettings::kApplication));
    QApplication::setOrganizationName(QString::fromLatin1(AppSettings::kOrganisation));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setDesktopFileName(QStringLiteral("halvemorrin"));

    const WindowArguments commandLine = ParseWindowArguments(QApplication::arguments());
    if (commandLine.action == WindowArguments::Action::Error) {
        PrintError(commandLine.text);
        return 2;
    }

    CHalvemorrinApp app;
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/halvemorrin.svg")));
    if (!app.InitInstance(commandLine))
        return 1;
    app.ShowMainWindow();
    return QApplication::exec();
}
