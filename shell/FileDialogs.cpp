/*
 * Describes each kind of file dialog as plain data and applies that description to a Qt dialog.
 * SetupFor turns a kind into caption, mode and filters, and ConfigureFileDialog copies these into
 * the dialog and places the suggested folder or file. For saving, FilterSuffix derives the default
 * extension from the filter text, both at the start and whenever the user picks another filter, so
 * the filter strings decide which extension is added.
 */
#include "shell/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

namespace {

QString AllFiles()
{
    // A function rather than a constant, so that the text is translated when a dialog is set up
    // and not before a translator is installed.
    return QObject::tr("All files (*)");
}

} // namespace

FileDialogSetup SetupFor(FileDialogKind kind)
{
    FileDialogSetup setup;
    const QString points = QObject::tr("Points files (*.txt)");
    switch (kind) {
    case FileDialogKind::OpenPoints:
        setup.caption = QObject::tr("Open");
        setup.filters = {points, AllFiles()};
        // The initial filter must equal an entry of the list for the dialog to select it, so both
        // come from the same call.
        setup.initialFilter = AllFiles();
        break;
    case FileDialogKind::SavePoints:
        setup.caption = QObject::tr("Save As");
        setup.save = true;
        setup.filters = {points, AllFiles()};
        setup.initialFilter = AllFiles();
        break;
    case FileDialogKind::ImportPoints:
        setup.caption = QObject::tr("Import points");
        setup.filters = {QObject::tr("Point lists (*.csv *.tsv *.txt *.xyz *.dat)"), AllFiles()};
        setup.initialFilter = AllFiles();
        break;
    case FileDialogKind::ExportPlot:
        setup.caption = QObject::tr("Export plot");
        setup.save = true;
        setup.filters = {QObject::tr("PNG image (*.png)"), QObject::tr("SVG image (*.svg)"),
                        QObject::tr("PDF document (*.pdf)"), AllFiles()};
        // Taking the front entry makes PNG the starting type, and with it the first default
        // extension. Reordering the list changes both.
        setup.initialFilter = setup.filters.front();
        break;
    case FileDialogKind::SaveReport:
        setup.caption = QObject::tr("Save report");
        setup.save = true;
        setup.filters = {QObject::tr("Text files (*.txt)"), QObject::tr("HTML files (*.html *.htm)"),
                        QObject::tr("PDF documents (*.pdf)"), AllFiles()};
        setup.initialFilter = setup.filters.front();
        break;
    case FileDialogKind::SaveAllFits:
        // Every fit's report in one: the pane's text.
        setup.caption = QObject::tr("Save all fits");
        setup.save = true;
        setup.filters = {QObject::tr("Text files (*.txt)"), AllFiles()};
        setup.initialFilter = setup.filters.front();
        break;
    case FileDialogKind::ExportResults:
        setup.caption = QObject::tr("Export results");
        setup.save = true;
        setup.filters = {QObject::tr("CSV files (*.csv)"), AllFiles()};
        setup.initialFilter = setup.filters.front();
        break;
    case FileDialogKind::ExportDxf:
        setup.caption = QObject::tr("Export DXF");
        setup.save = true;
        setup.filters = {QObject::tr("DXF drawings (*.dxf)"), AllFiles()};
        setup.initialFilter = setup.filters.front();
        break;
    }
    return setup;
}

QString FilterSuffix(const QString& filter)
{
    // Captures what follows the first "(*." up to a space or closing bracket: "HTML files (*.html
    // *.htm)" gives "html". "All files (*)" has no dot after the star, so it does not match and
    // the result is empty.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

void ConfigureFileDialog(QFileDialog& dialog, FileDialogKind kind, const QString& suggested)
{
    const FileDialogSetup setup = SetupFor(kind);
    dialog.setWindowTitle(setup.caption);
    dialog.setAcceptMode(setup.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile accepts a name that does not exist yet, which saving needs. ExistingFile limits
    // opening to one file that is there.
    dialog.setFileMode(setup.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(setup.filters);
    dialog.selectNameFilter(setup.initialFilter);
    if (setup.save) {
        // filterSelected reports only later choices by the user, so the suffix for the initial
        // filter is set here. An empty suffix switches the addition off, so changing to "All
        // files" also drops the earlier extension.
        dialog.setDefaultSuffix(FilterSuffix(setup.initialFilter));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterSuffix(filter)); });
    }

    if (suggested.isEmpty())
        return;
    const QFileInfo info(suggested);
    // True only for a folder that exists. Any other path is split: "/data/run.txt" opens "/data"
    // with "run.txt" in the name box.
    if (info.isDir()) {
        dialog.setDirectory(suggested);
        return;
    }
    // A file name of its own in the name box, so that Enter saves rather
    // than walking into a folder.
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
}
