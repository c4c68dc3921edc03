#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/PointList.h"
#include "document/OptionsSettings.h"
#include "document/TestPointsSettings.h"
#include "shell/FileDialogs.h"

class QPrinter;
class QWidget;
class WorkProgress;

// Every modal question the shell asks, as a replaceable function: the save
// prompt, the file dialogs, the message boxes, the About box, the two Tools
// dialogs and the customise dialog's questions. Interactive() gives the real
// dialogs; tests put canned answers in their place, so nothing blocks.
struct ShellPrompts {
    enum class SaveAnswer { Yes, No, Cancel };

    // "Save changes to <name>?" with Yes, No and Cancel.
    std::function<SaveAnswer(QWidget* parent, const QString& name)> askSaveChanges;
    // A file dialog of the given kind: the chosen file, or empty for
    // Cancel. `suggested` is a folder to start in or a file to propose
    // (the document's path, or "Untitled" in the last folder used).
    std::function<QString(QWidget* parent, FileDialogKind kind, const QString& suggested)> chooseFile;
    // An error message box with the error icon and OK.
    std::function<void(QWidget* parent, const QString& text)> showError;
    // A message box with the information icon and OK.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // The About box, modal.
    std::function<void(QWidget* parent)> showAbout;
    // The Generate test points dialog on the record; true for OK.
    std::function<bool(QWidget* parent, TestPointsSettings& settings)> runTestPointsDialog;
    // The Options dialog on the settings; true for OK.
    std::function<bool(QWidget* parent, OptionsSettings& settings)> runOptionsDialog;
    // A line of text (a toolbar's name), or none for Cancel.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label,
                                         const QString& initial)>
        askText;
    // The Import points dialog for a file whose name and first bytes are
    // given, on the options; true for OK.
    std::function<bool(QWidget* parent, const QString& fileName, const std::string& start,
                       PointListOptions& options)>
        runImportDialog;
    // The print dialog on the printer; true for Print.
    std::function<bool(QWidget* parent, QPrinter& printer)> runPrintDialog;
    // The question whether to overwrite a file that has changed on disk,
    // with Save and Cancel (the default); true for Save.
    std::function<bool(QWidget* parent, const QString& question)> confirmOverwrite;
    // A Yes/No question; true for Yes.
    std::function<bool(QWidget* parent, const QString& text)> confirm;
    // Runs the document's long work and returns when it has returned: on a
    // thread of its own, with a modal progress dialog and Cancel once it
    // takes longer than half a second (BackgroundWork).
    std::function<void(QWidget* parent, const QString& title, WorkProgress& progress,
                       const std::function<void()>& work)>
        runWork;

    static ShellPrompts Interactive();
};
