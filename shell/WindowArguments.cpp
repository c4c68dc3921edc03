/*
 * Turns the argument list into a WindowArguments: an action with either the file to open or the
 * finished text to print. Nothing is printed and the process is not ended here; main does both. It
 * calls the parser twice, first on the raw arguments, acting on help and version alone, then on
 * what QApplication has left, where an error counts. The checks run in a fixed order and the first
 * that applies returns.
 */
#include "shell/WindowArguments.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QObject>

QString ProgramVersion()
{
    return QStringLiteral("1.0.0.1");
}

WindowArguments ParseWindowArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QObject::tr("Fits a line, a circle or an ellipse to 2-D points by least squares."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  QObject::tr("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QObject::tr("Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QObject::tr("file"), QObject::tr("A points file to open."),
                                 QObject::tr("[file]"));

    // An empty list has no first element to read, hence the fallback name.
    const QString program =
        arguments.isEmpty() ? QStringLiteral("halvemorrin") : QFileInfo(arguments.first()).fileName();
    WindowArguments info;
    // parse() only reports failure, whereas QCommandLineParser::process() would print and end the
    // process itself.
    if (!parser.parse(arguments)) {
        info.action = WindowArguments::Action::Error;
        // Both values go in with one arg() call, so a "%1" inside the error text is not taken for
        // a placeholder.
        info.text = QStringLiteral("%1: %2\n").arg(program, parser.errorText())
            + QObject::tr("Try '%1 --help' for more information.\n").arg(program);
        return info;
    }
    // Help is tested before the version and the file count, so "-h -v" or "-h a.txt b.txt" still
    // shows the help.
    if (parser.isSet(help)) {
        // Written here: the parser's own help text needs an application
        // object, and this must answer without a display.
        info.action = WindowArguments::Action::ShowHelp;
        info.text = QObject::tr("Usage: %1 [options] [file]\n"
                                "%2\n"
                                "\n"
                                "Options:\n"
                                "  -h, --help     Shows this help and ends.\n"
                                "  -v, --version  Shows the version and ends.\n"
                                "\n"
                                "Arguments:\n"
                                "  file           A points file to open as the first document.\n")
                        .arg(program, parser.applicationDescription());
        return info;
    }
    if (parser.isSet(version)) {
        info.action = WindowArguments::Action::ShowVersion;
        info.text = QStringLiteral("Halvemorrin %1\n").arg(ProgramVersion());
        return info;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        info.action = WindowArguments::Action::Error;
        info.text = QObject::tr("%1: one points file at a time, not %2\n").arg(program).arg(files.size())
            + QObject::tr("Try '%1 --help' for more information.\n").arg(program);
        return info;
    }
    // Without a file the action stays Run and fileName stays empty.
    if (!files.isEmpty())
        info.fileName = files.first();
    return info;
}
