#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class PlotRenderer;
class QPrinter;

// The rows a report line takes on paper at `charactersPerRow` characters a
// row: the line cut into rows, at most `maxRows` of them; a line that needs
// more ends its last row with how many characters were left out, so that a
// million-character matrix line costs a few rows, not a ream.
QStringList PrintRows(const QString& line, int charactersPerRow, int maxRows);

// Prints the plot and the report. The first page holds `title`, the plot
// (`plot` as drawn on a client area of `plotSize` pixels) across the width
// of the page and at most half its height, then the start of the report;
// the report runs on over as many pages as it needs, in a fixed-pitch font.
// Every page is numbered at its foot. False with `error` when the printer
// cannot be started.
bool PrintPlotAndReport(QPrinter& printer, const PlotRenderer& plot, const QSize& plotSize,
                        const QStringList& report, const QString& title, QString& error);
