#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

class PlotRenderer;

// The file formats the plot can be written in.
enum class PlotFileFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension (any case), or none.
std::optional<PlotFileFormat> PlotFormatForName(const QString& path);

// The picture of `renderer` on `client` (its top left at 0, 0), encoded as
// a whole file: a PNG of `client`'s size in pixels times `pixelRatio`, or an
// SVG or a one-page PDF of that size in pixels (as points). Empty with
// `error` set when it cannot be encoded.
QByteArray EncodePlot(const PlotRenderer& renderer, const QRect& client, PlotFileFormat format,
                      QString& error, qreal pixelRatio = 1.0);

// Writes what EncodePlot gives to `path`, replacing the file only once it
// is complete. False with `error` (naming nothing but the reason) when the
// picture cannot be encoded or the file cannot be written.
bool WritePlotFile(const QString& path, const PlotRenderer& renderer, const QRect& client,
                   PlotFileFormat format, QString& error, qreal pixelRatio = 1.0);
