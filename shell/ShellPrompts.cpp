#include "shell/ShellPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>

#include "document/CImportPointsDlg.h"
#include "document/COptionsDlg.h"
#include "document/CTestPointsDlg.h"
#include "shell/BackgroundWork.h"
#include "shell/CAboutDlg.h"

ShellPrompts ShellPrompts::Interactive()
{
    ShellPrompts prompts;

    prompts.askSaveChanges = [](QWidget* parent, const QString& name) {
        const auto answer = QMessageBox::question(
            parent, QApplication::applicationName(), QObject::tr("Save changes to %1?").arg(name),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        switch (answer) {
        case QMessageBox::Yes:
            return SaveAnswer::Yes;
        case QMessageBox::No:
            return SaveAnswer::No;
        default:
            return SaveAnswer::Cancel;
        }
    };

    prompts.chooseFile = [](QWidget* parent, FileDialogKind kind, const QString& suggested) {
        QFileDialog dialog(parent);
        ConfigureFileDialog(dialog, kind, suggested);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };

    prompts.showError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QApplication::applicationName(), text);
    };

    prompts.showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QApplication::applicationName(), text);
    };

    prompts.showAbout = [](QWidget* parent) {
        CAboutDlg about(parent);
        about.exec();
    };

    prompts.runTestPointsDialog = [](QWidget* parent, TestPointsSettings& settings) {
        CTestPointsDlg dialog(&settings, parent);
        return dialog.exec() == QDialog::Accepted;
    };

    prompts.runOptionsDialog = [](QWidget* parent, OptionsSettings& settings) {
        COptionsDlg dialog(&settings, parent);
        return dialog.exec() == QDialog::Accepted;
    };

    prompts.askText = [](QWidget* parent, const QString& title, const QString& label,
                         const QString& initial) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };

    prompts.runImportDialog = [](QWidget* parent, const QString& fileName, const std::string& start,
                                 PointListOptions& options) {
        CImportPointsDlg dialog(fileName, start, &options, parent);
        return dialog.exec() == QDialog::Accepted;
    };

    prompts.runPrintDialog = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };

    prompts.confirm = [](QWidget* parent, const QString& text) {
        return QMessageBox::question(parent, QApplication::applicationName(), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };

    prompts.confirmOverwrite = [](QWidget* parent, const QString& question) {
        return QMessageBox::warning(parent, QApplication::applicationName(), question,
                                    QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Save;
    };

    prompts.runWork = [](QWidget* parent, const QString& title, WorkProgress& progress,
                         const std::function<void()>& work) {
        BackgroundWork(parent).Run(title, progress, work);
    };

    return prompts;
}
