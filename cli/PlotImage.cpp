/*
 * Draws one fit into memory and then saves the bytes, stopping at the first step that fails.
 * Either failure returns false with an error that begins with the path; on success error is left
 * as it was. The renderer is given all its data before EncodePlot runs.
 */
#include "cli/PlotImage.h"

#include <QByteArray>

#include "cli/GuiApplicationScope.h"
#include "document/SaveFile.h"
#include "views/PlotExport.h"
#include "views/PlotRenderer.h"

bool WritePlotImage(const std::string& path, PlotFormat format, FitShape shape,
                    const std::vector<double>& points, const std::vector<double>& adjusted,
                    const std::vector<double>& solution, std::string& error,
                    const std::vector<std::size_t>& flagged, const std::vector<std::size_t>& rejected,
                    const std::optional<LineBearing>& line)
{
    // Declared first so that it is destroyed last, after the renderer and the encoded bytes.
    const GuiApplicationScope application;

    const QRect client(0, 0, kPlotImageWidth, kPlotImageHeight);
    PlotRenderer renderer;
    renderer.SetData(shape, points, adjusted, solution, client);
    renderer.SetFlagged(flagged);
    renderer.SetRejected(rejected);
    renderer.SetLine(line);

    // The whole picture first, into memory, so that nothing is written when
    // drawing fails, and the file is replaced in one step.
    const PlotFileFormat fileFormat = format == PlotFormat::Svg   ? PlotFileFormat::Svg
                                      : format == PlotFormat::Pdf ? PlotFileFormat::Pdf
                                                                  : PlotFileFormat::Png;
    QString reason;
    const QByteArray bytes = EncodePlot(renderer, client, fileFormat, reason);
    // Empty output is what marks a failed drawing, with the cause in reason.
    if (bytes.isEmpty()) {
        error = path + ": " + reason.toStdString();
        return false;
    }

    // The view borrows from bytes without copying, and its explicit length keeps zero bytes in
    // binary formats from ending the data early.
    const SaveFileResult saved = SaveBytes(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!saved.saved) {
        error = path + ": cannot write the plot: " + saved.reason;
        return false;
    }
    return true;
}
