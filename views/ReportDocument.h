#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

#include "document/ReportHeading.h"
#include "engine/FitResult.h"

class PlotRenderer;

// One fit's report as a file of its own, for the window's Save report and
// halvemorrin-fit's --report: the heading, the settings, the plot, the
// unknowns with their standard deviations, the statistics and the tests'
// decisions in words, a table of the points, and the engine's text report
// itself, so that every number of it is there.
//
// The points table lists every point of a fit of up to a limit (10,000 in
// HTML; 1,000 in PDF, where it is preformatted text, whose layout costs far
// less than a table's). Of a larger fit it lists the points the outlier
// test flagged and, up to the limit, those with the largest standardized
// residuals (the largest residuals where there are none), in point order,
// and says so. Choosing them is a partial selection in linear time, never
// a sort of all the points.

enum class ReportFileFormat { Text, Html, Pdf };

// The format a file name asks for by its extension (any case): .html or
// .htm, .pdf, else text.
ReportFileFormat ReportFormatForName(const QString& path);

// What goes into a report file.
struct ReportInput {
    ReportHeading heading;
    const FitResult* result = nullptr;
    // The fitted points, x and y interleaved.
    const std::vector<double>* points = nullptr;
};

// The most rows of the points table.
constexpr std::size_t kHtmlPointRows = 10000;
constexpr std::size_t kPdfPointRows = 1000;

// The indices of the points the table lists (see above), in point order.
std::vector<std::size_t> ReportPointRows(const FitResult& result, std::size_t pointCount, std::size_t limit);

// `text` with &, <, >, " and ' as character references.
QString HtmlEscaped(const QString& text);

// The report as an HTML document in UTF-8 that needs nothing beyond
// itself: the styles inline, the plot an SVG image inside the file. Needs a
// Qt application (the plot's fonts).
QByteArray ReportHtml(const ReportInput& input);

// The report as a PDF through Qt's own writer, on A4 pages with their
// numbers. Empty with `error` when it cannot be drawn.
QByteArray ReportPdf(const ReportInput& input, QString& error);

// The report file of `format` (HTML or PDF) in memory; empty with `error`
// when it cannot be made.
QByteArray ReportFileBytes(const ReportInput& input, ReportFileFormat format, QString& error);

// The HTML text of the report with the plot's <img> taking `plotSource`
// (a data URL, or a name the PDF's text document resolves) shown
// `plotWidth` by `plotHeight`, and at most `rowLimit` rows of points, as a
// table or as preformatted columns (`pointsAsText`); ReportHtml and
// ReportPdf share it.
QString ReportHtmlText(const ReportInput& input, const QString& plotSource, int plotWidth, int plotHeight,
                       std::size_t rowLimit, bool pointsAsText);

// The plot of the report's fit, as halvemorrin-fit --plot draws it: the
// points, the adjusted points, the figure and the flagged points on a
// client of this size.
constexpr int kReportPlotWidth = 800;
constexpr int kReportPlotHeight = 600;
void SetUpReportPlot(PlotRenderer& renderer, const ReportInput& input);
