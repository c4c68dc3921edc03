#include "shell/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

namespace {

QString AllFiles()
{
    return QObject::tr("All files (*)");
}

} // namespace

FileDialogSpec SpecFor(FileDialogKind kind)
{
    FileDialogSpec spec;
    const QString points = QObject::tr("Points files (*.txt)");
    switch (kind) {
    case FileDialogKind::OpenPoints:
        spec.caption = QObject::tr("Open");
        spec.filters = {points, AllFiles()};
        spec.initialFilter = AllFiles();
        break;
    case FileDialogKind::SavePoints:
        spec.caption = QObject::tr("Save As");
        spec.save = true;
        spec.filters = {points, AllFiles()};
        spec.initialFilter = AllFiles();
        break;
    case FileDialogKind::ImportPoints:
        spec.caption = QObject::tr("Import points");
        spec.filters = {QObject::tr("Point lists (*.csv *.tsv *.txt *.xyz *.dat)"), AllFiles()};
        spec.initialFilter = AllFiles();
        break;
    case FileDialogKind::ExportPlot:
        spec.caption = QObject::tr("Export plot");
        spec.save = true;
        spec.filters = {QObject::tr("PNG image (*.png)"), QObject::tr("SVG image (*.svg)"),
                        QObject::tr("PDF document (*.pdf)"), AllFiles()};
        spec.initialFilter = spec.filters.front();
        break;
    case FileDialogKind::SaveReport:
        spec.caption = QObject::tr("Save report");
        spec.save = true;
        spec.filters = {QObject::tr("Text files (*.txt)"), AllFiles()};
        spec.initialFilter = spec.filters.front();
        break;
    }
    return spec;
}

QString FilterSuffix(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

void ConfigureFileDialog(QFileDialog& dialog, FileDialogKind kind, const QString& suggested)
{
    const FileDialogSpec spec = SpecFor(kind);
    dialog.setWindowTitle(spec.caption);
    dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(spec.filters);
    dialog.selectNameFilter(spec.initialFilter);
    if (spec.save) {
        dialog.setDefaultSuffix(FilterSuffix(spec.initialFilter));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterSuffix(filter)); });
    }

    if (suggested.isEmpty())
        return;
    const QFileInfo info(suggested);
    if (info.isDir()) {
        dialog.setDirectory(suggested);
        return;
    }
    // A file name of its own in the name box, so that Enter saves rather
    // than walking into a folder.
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
}
