// File > Export results... and File > Export DXF...: the document's points
// and its latest result, written the way every file is (SaveFile).

#include <QFile>
#include <QFileInfo>

#include "document/CHalvemorrinDoc.h"
#include "document/FigureDxf.h"
#include "document/ResultsCsv.h"
#include "document/SaveFile.h"
#include "shell/CHalvemorrinApp.h"
#include "shell/CMainFrame.h"

bool CHalvemorrinApp::ExportResultFile(FileDialogKind kind, const QString& ending, const QString& what,
                                       bool (*writer)(const std::vector<double>&, const FitResult*,
                                                      const std::function<bool(std::string_view)>&))
{
    const QString path = ChooseFile(kind, SuggestedFile(ending));
    if (path.isEmpty())
        return false;
    // The result is immutable and the points change only when a fit shows
    // its result with them: the two belong together.
    const std::vector<double>& points = m_document->m_points;
    const std::shared_ptr<const FitResult> result = m_document->Result();
    const SaveFileResult saved = SaveFile(
        QFile::encodeName(path).toStdString(),
        [&](const SaveSink& sink) { return writer(points, result.get(), sink); }, WindowSaveOptions());
    if (!saved.saved) {
        QString text = tr("Cannot export the %1 to \"%2\":\n%3").arg(what, path, QString::fromStdString(saved.reason));
        if (!saved.unchanged)
            text += QLatin1Char('\n') + tr("The file was written in place and is now incomplete.");
        m_prompts.showError(m_frame.get(), text);
        return false;
    }
    return true;
}

void CHalvemorrinApp::OnFileExportResults()
{
    if (ExportResultFile(FileDialogKind::ExportResults, QStringLiteral(".csv"), tr("results"), WriteResultsCsv) &&
        (m_document->Result() == nullptr || !m_document->Result()->Solved()))
        ShowStatus(tr("Exported the points without results: the latest fit has no solution."));
}

void CHalvemorrinApp::OnFileExportDxf()
{
    if (!ExportResultFile(FileDialogKind::ExportDxf, QStringLiteral(".dxf"), tr("drawing"), WriteFigureDxf))
        return;
    if (!DxfHasFigure(m_document->m_points, m_document->Result().get()))
        m_prompts.showMessage(m_frame.get(),
                              tr("The latest fit has no solution: the DXF drawing holds the points only."));
}
