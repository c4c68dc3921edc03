#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: run (with the file to open first, if
// any), or answer on the console and end.
struct WindowArguments {
    enum class Action { Run, ShowHelp, ShowVersion, Error };

    Action action = Action::Run;
    QString fileName;  // Run: the points file to open as the first document
    QString text;      // ShowHelp, ShowVersion, Error: what to print
};

// `arguments` as the process got them, the program name first. Needs no
// application object, so that --help and --version work without a display.
WindowArguments ParseWindowArguments(const QStringList& arguments);

// "1.0.0.1", the version --version prints.
QString ProgramVersion();
