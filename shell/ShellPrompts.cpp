#include "shell/ShellPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QScreen>
#include <QStringList>

#include <algorithm>

#include "document/CImportPointsDlg.h"
#include "document/COptionsDlg.h"
#include "document/CTestPointsDlg.h"
#include "shell/BackgroundWork.h"
#include "shell/CAboutDlg.h"

namespace {

// A message names what it refused, and that can be a 10,000-character line
// of a file or a path without a single blank: a label wraps only at blanks,
// and Qt's message box then grows to its width limit and cuts the text
// off. So every line wider than a share of the screen is broken here, at
// blanks where it has some and anywhere where it has none, a line that
// would take more than a few rows ends in an ellipsis, and the rows are cut
// to what the screen's height holds.
constexpr int kRowsPerLine = 4;

QRect AvailableArea(const QWidget* parent)
{
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The longest start of `text` no wider than `width`, at least one
// character; at its last blank when it has one.
qsizetype RowLength(const QString& text, const QFontMetrics& metrics, int width)
{
    qsizetype low = 1;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // Never split a surrogate pair.
    if (low < text.size() && low > 1 && text[low - 1].isHighSurrogate())
        --low;
    if (low < text.size() && !text[low].isSpace()) {
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), low - 1);
        if (blank > 0)
            return blank + 1;
    }
    return low;
}

void AppendRows(const QString& line, const QFontMetrics& metrics, int width, QStringList& rows)
{
    QString rest = line;
    for (int row = 1; metrics.horizontalAdvance(rest) > width; ++row) {
        if (row == kRowsPerLine) {
            rest = metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        const qsizetype length = RowLength(rest, metrics, width);
        rows << rest.left(length);
        rest = rest.mid(length);
    }
    rows << rest;
}

QString FitToArea(const QString& text, const QFont& font, const QRect& area)
{
    const QFontMetrics metrics(font);
    // Qt's message box wraps at half the screen's width, at most 500
    // pixels; the icon and the margins take the rest.
    const int width = std::max(std::min(area.width() / 2, 500), 10 * metrics.averageCharWidth());
    // The title bar, the buttons and the margins take about ten rows.
    const int maxRows = std::max(area.height() / std::max(metrics.lineSpacing(), 1) - 10, 3);
    QStringList rows;
    for (const QString& line : text.split(QLatin1Char('\n')))
        AppendRows(line, metrics, width, rows);
    if (rows.size() > maxRows) {
        rows.erase(rows.begin() + (maxRows - 1), rows.end());
        rows << QStringLiteral("\u2026");
    }
    return rows.join(QLatin1Char('\n'));
}

// A message box with the text fitted to the screen, shown as plain text (a
// file's line may look like markup).
QMessageBox::StandardButton RunBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, QApplication::applicationName(), QString(), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(FitToArea(text, box.font(), AvailableArea(parent)));
    box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace

ShellPrompts ShellPrompts::Interactive()
{
    ShellPrompts prompts;

    prompts.askSaveChanges = [](QWidget* parent, const QString& name) {
        const auto answer = RunBox(parent, QMessageBox::Question, QObject::tr("Save changes to %1?").arg(name),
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
        RunBox(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
    };

    prompts.showMessage = [](QWidget* parent, const QString& text) {
        RunBox(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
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
        return RunBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };

    prompts.confirmOverwrite = [](QWidget* parent, const QString& question) {
        return RunBox(parent, QMessageBox::Warning, question, QMessageBox::Save | QMessageBox::Cancel,
                      QMessageBox::Cancel)
            == QMessageBox::Save;
    };

    prompts.runWork = [](QWidget* parent, const QString& title, WorkProgress& progress,
                         const std::function<void()>& work) {
        BackgroundWork(parent).Run(title, progress, work);
    };

    return prompts;
}
