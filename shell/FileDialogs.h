#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;

// The program's file dialogs, one kind per job. Each offers its own file
// types and "All files (*)"; the points file has no fixed extension, so the
// dialogs that read or write one start on "All files".
enum class FileDialogKind {
    OpenPoints,    // File > Open...
    SavePoints,    // File > Save As...
    ImportPoints,  // File > Import points...
    ExportPlot,    // File > Export plot...
    SaveReport,    // File > Save report...
    ExportResults, // File > Export results...
    ExportDxf,     // File > Export DXF...
    SaveAllFits,   // the report pane's Save all fits...
};

struct FileDialogSetup {
    QString caption;
    bool save = false;
    // Each "Name (*.ext ...)", "All files (*)" last.
    QStringList filters;
    QString initialFilter;
};

FileDialogSetup SetupFor(FileDialogKind kind);

// Gives `dialog` the caption, mode, filters and initial filter of `kind`
// and proposes `suggested`: a folder to start in, or a file (existing or
// not) to propose. A save dialog adds the extension of the chosen file type
// to a name typed without one, and nothing under "All files".
void ConfigureFileDialog(QFileDialog& dialog, FileDialogKind kind, const QString& suggested);

// The first extension a filter names ("png" for "PNG image (*.png)"), or
// empty for "All files (*)".
QString FilterSuffix(const QString& filter);
