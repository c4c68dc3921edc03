/*
 * Turns the plot into the bytes of a PNG, SVG or PDF file and writes them to a path. Each format
 * has the same renderer paint onto its own device, and all of them fill one buffer in memory. The
 * painter must end before the buffer is closed and its bytes are used, since the SVG and PDF
 * devices complete their output at that point. Only a finished, non-empty picture is passed on for
 * saving; otherwise the caller gets an error text.
 */
#include "views/PlotExport.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>

#include "document/SaveFile.h"
#include "views/PlotRenderer.h"

namespace {

// The generator gives the size in millimetres, which renderers turn into
// pixels at 90 or 96 dots per inch as they see fit; plain numbers are CSS
// pixels for all of them.
void SizeInPixels(QByteArray& svg, const QSize& size)
{
    const QByteArray start = "<svg width=\"";
    const qsizetype at = svg.indexOf(start);
    // Text without the expected opening is left as it is, and so keeps its size in millimetres.
    if (at < 0)
        return;
    const qsizetype heightValue = svg.indexOf("height=\"", at);
    // The 8 steps over the attribute's name, equals sign and opening quote, so the search finds
    // the quote that closes the value.
    const qsizetype end = heightValue < 0 ? -1 : svg.indexOf('"', heightValue + 8);
    if (end < 0)
        return;
    const QByteArray replacement = "<svg width=\"" + QByteArray::number(size.width()) + "\" height=\"" +
                                   QByteArray::number(size.height()) + "\"";
    // Everything from the tag's opening to that closing quote is replaced at once, so a client of
    // 800 x 600 gives width="800" height="600".
    svg.replace(at, end + 1 - at, replacement);
}

} // namespace

std::optional<PlotFileFormat> PlotFormatForName(const QString& path)
{
    const QString lower = path.toLower();
    const auto named = [&lower](const char* suffix) {
        const QLatin1String ending(suffix);
        // The name must be longer than the ending: a bare ".png" asks for no format.
        return lower.size() > ending.size() && lower.endsWith(ending);
    };
    if (named(".png"))
        return PlotFileFormat::Png;
    if (named(".svg"))
        return PlotFileFormat::Svg;
    if (named(".pdf"))
        return PlotFileFormat::Pdf;
    return std::nullopt;
}

QByteArray EncodePlot(const PlotRenderer& renderer, const QRect& client, PlotFileFormat format,
                      QString& error, qreal pixelRatio)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case PlotFileFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(client.size());
        svg.setViewBox(client);
        svg.setTitle(QStringLiteral("Halvemorrin plot"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            error = QStringLiteral("cannot draw the plot");
            return {};
        }
        renderer.Paint(painter, client);
        painter.end();
        buffer.close();
        // This edits the array the buffer was writing to, so it has to wait until the buffer is
        // closed.
        SizeInPixels(bytes, client.size());
        return bytes;
    }
    case PlotFileFormat::Pdf: {
        // One point per pixel: the page is the plot, without margins.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QStringLiteral("Halvemorrin plot"));
        pdf.setCreator(QStringLiteral("Halvemorrin"));
        // At 72 dots per inch a device unit is one point, so the renderer's pixel coordinates fit
        // the page unscaled.
        pdf.setResolution(72);
        // ExactMatch keeps Qt from swapping the size for a standard paper size close to it.
        pdf.setPageSize(QPageSize(QSizeF(client.size()), QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            error = QStringLiteral("cannot draw the plot");
            return {};
        }
        renderer.Paint(painter, client);
        painter.end();
        buffer.close();
        return bytes;
    }
    case PlotFileFormat::Png:
        break;
    }

    // Zero, negative, infinite and NaN ratios all fall back to 1.
    const qreal ratio = pixelRatio > 0 && std::isfinite(pixelRatio) ? pixelRatio : 1.0;
    QImage image((QSizeF(client.size()) * ratio).toSize(), QImage::Format_RGB32);
    if (image.isNull()) {
        error = QStringLiteral("the plot is too large for an image");
        return {};
    }
    // The painter goes on working in client coordinates: at ratio 2 a client of 800 x 600 fills
    // 1600 x 1200 pixels.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, so the background has to be laid first.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.Paint(painter, client);
    painter.end();
    if (!image.save(&buffer, "PNG")) {
        error = QStringLiteral("cannot encode the plot as PNG");
        return {};
    }
    buffer.close();
    return bytes;
}

bool WritePlotFile(const QString& path, const PlotRenderer& renderer, const QRect& client,
                   PlotFileFormat format, QString& error, qreal pixelRatio)
{
    // The whole picture first, into memory, so that nothing is written when
    // drawing fails, and the file is replaced in one step.
    const QByteArray bytes = EncodePlot(renderer, client, format, error, pixelRatio);
    if (bytes.isEmpty())
        return false;
    const SaveFileResult saved = SaveBytesFromWindow(path, bytes);
    if (!saved.saved)
        error = QString::fromStdString(saved.reason);
    return saved.saved;
}
