/*
 * Turns one finished fit into report markup, built by appending strings section by section. The
 * HTML path draws the plot to SVG in memory, embeds it as a data URL and hands it to the shared
 * text builder, which joins heading, plot, unknowns, statistics, points and the engine's own text
 * in that fixed order. The section helpers return complete markup, so outside text has to be
 * escaped once, where it enters, and not again when the pieces are joined. A null list of points
 * is read as no points, but the fit result is dereferenced unchecked and must be set.
 */
#include "views/ReportDocument.h"

#include <QRect>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "engine/FigureTable.h"
#include "engine/report/PointNames.h"
#include "views/PlotExport.h"
#include "views/PlotRenderer.h"

namespace {

// Reads the engine's string as UTF-8 and escapes it in the same step, so the result can go
// straight into Cell or a list item.
QString Escaped(const std::string& text)
{
    return HtmlEscaped(QString::fromStdString(text));
}

// Six decimals as the text report writes them; nothing for what is not a
// number.
QString Fixed(double value)
{
    // Fixed notation never switches to an exponent: 1.5 gives 1.500000 and 2.5e-7 gives 0.000000.
    // The decimal point does not follow the user's locale.
    return std::isfinite(value) ? QString::number(value, 'f', 6) : QString();
}

// The text goes in as it stands, so a caller must pass it already escaped. Numbers align right by
// the style sheet; left adds the class that overrides this for words.
QString Cell(const QString& text, bool left = false)
{
    return (left ? QStringLiteral("<td class=\"l\">") : QStringLiteral("<td>")) + text + QStringLiteral("</td>");
}

QString HeaderCell(const QString& text, bool left = false)
{
    return (left ? QStringLiteral("<th class=\"l\">") : QStringLiteral("<th>")) + text + QStringLiteral("</th>");
}

// The class names l and flagged are the ones Cell, HeaderCell and PointsTable write, so a rename
// has to be made in both places.
const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#000;background:#fff}"
    "table{border-collapse:collapse;margin:0.5em 0}"
    "th,td{border:1px solid #999;padding:2px 6px;text-align:right;white-space:nowrap}"
    "th{background:#eee}.l{text-align:left}"
    "tr.flagged td{background:#f8d0f0}"
    "pre{font-family:monospace;font-size:85%;white-space:pre}";

QString HeadingTable(const ReportInput& input)
{
    const ReportHeading& heading = input.heading;
    const FigureInfo* figure = FindFigure(heading.shape);
    // Two values make one point, so the vector's size is halved; a null pointer counts as 0
    // points.
    const std::size_t count = input.points != nullptr ? input.points->size() / 2 : 0;
    // The values are finished markup because Cell does not escape them. A shape that FindFigure
    // does not know leaves its cell empty but keeps the row.
    const std::pair<const char*, QString> rows[] = {
        {"File", Escaped(heading.file)},
        {"Figure", figure != nullptr ? QString::fromLatin1(figure->name) : QString()},
        {"Method", Escaped(MethodName(heading.settings.method))},
        {"Settings", Escaped(SettingsText(heading.settings))},
        {"Fitted", Escaped(heading.fitted)},
        {"Points", QString::number(count)},
    };
    QString html = QStringLiteral("<table>\n");
    for (const auto& [name, value] : rows)
        html += QStringLiteral("<tr>") + HeaderCell(QString::fromLatin1(name), true) + Cell(value, true) +
                QStringLiteral("</tr>\n");
    return html + QStringLiteral("</table>\n");
}

QString UnknownsTable(const FitResult& result)
{
    const FigureInfo* figure = FindFigure(result.Shape());
    // Without a known figure there are no names to label the values with, so that case gets the
    // same sentence as a failed fit.
    if (!result.Solved() || figure == nullptr)
        return QStringLiteral("<p>No unknowns: the adjustment found no solution.</p>\n");
    QString html = QStringLiteral("<table>\n<tr>") + HeaderCell(QStringLiteral("Unknown"), true) +
                   HeaderCell(QStringLiteral("Value")) + HeaderCell(QStringLiteral("Std. dev.")) +
                   QStringLiteral("</tr>\n");
    const std::vector<double>& values = result.Solution();
    const std::vector<double>& sigmas = result.StdDevs();
    // Bounded by both the solution and the figure's count, since unknownNames is indexed by the
    // same j. A missing standard deviation leaves an empty cell and does not drop the row.
    for (std::size_t j = 0; j < values.size() && j < std::size_t(figure->unknownCount); ++j)
        html += QStringLiteral("<tr>") + Cell(HtmlEscaped(QString::fromLatin1(figure->unknownNames[j])), true) +
                Cell(Fixed(values[j])) + Cell(j < sigmas.size() ? Fixed(sigmas[j]) : QString()) +
                QStringLiteral("</tr>\n");
    return html + QStringLiteral("</table>\n");
}

// Lower case, because the word completes a sentence, as in "The global check passes."
QString Passes(bool passed)
{
    return passed ? QStringLiteral("passes") : QStringLiteral("fails");
}

// The statistics and what the checks and tests decided, in sentences.
QString Statistics(const FitResult& result)
{
    QStringList items;
    if (!result.Solved()) {
        // For a failed fit this is the only item: the figures, tests and warnings below are not
        // read at all. An empty message falls back to a fixed sentence so that the list is never
        // blank.
        items << Escaped(result.Message().empty() ? std::string("No solution.") : result.Message());
    } else {
        const FitSettings& settings = result.Settings();
        items << QStringLiteral("The adjustment converged after %1 iterations.").arg(result.Iterations());
        items << QStringLiteral("Degrees of freedom (n \u2212 u): %1.").arg(result.DegreesOfFreedom());
        items << QStringLiteral("Variance of unit weight: %1; its square root: %2.")
                     .arg(Fixed(result.Variance()), Fixed(result.StdDev()));
        items << QStringLiteral("The global check %1.").arg(Passes(result.GlobalCheckPassed()));
        items << QStringLiteral("The check of the evaluated unknowns %1.").arg(Passes(result.UnknownsCheckPassed()));
        if (result.TestsMade()) {
            const GlobalTest& test = result.GlobalModelTest();
            // The placeholders are filled in three steps: the four strings take %1 to %4 at once,
            // the integer takes %5, and the last pair takes %6 and %7. The nested sentence has its
            // own %1, which is already replaced before it is inserted as %7. When the test passes,
            // %7 is empty and the sentence ends after the bracket.
            items << QStringLiteral("The global test of the model %1: the statistic \u03a9/\u03c30\u00b2 = %2 is %3 "
                                    "the critical value %4 (\u03c7\u00b2 with %5 degrees of freedom at "
                                    "\u03b1 = %6)%7.")
                         .arg(Passes(test.passed), Fixed(test.statistic),
                              test.passed ? QStringLiteral("within") : QStringLiteral("beyond"), Fixed(test.critical))
                         .arg(test.degreesOfFreedom)
                         .arg(QString::fromStdString(ShortestNumber(settings.alpha)),
                              test.passed ? QString()
                                          : QStringLiteral(": the residuals are too large for \u03c30 = %1")
                                                .arg(QString::fromStdString(ShortestNumber(settings.aprioriSigma))));
            const std::vector<std::int32_t>& outliers = result.Outliers();
            // Built once because both outcomes of the outlier test end with it.
            const QString critical = QStringLiteral("(critical value %1 at \u03b1" "0 = %2)")
                                         .arg(Fixed(result.OutlierCritical()),
                                              QString::fromStdString(ShortestNumber(settings.alphaOutlier)));
            if (outliers.empty()) {
                items << QStringLiteral("The outlier test passes: no point is flagged %1.").arg(critical);
            } else {
                QStringList numbers;
                // Outliers are indices from 0, while readers count points from 1, so index 4
                // prints as 5.
                for (const std::int32_t index : outliers)
                    numbers << QString::number(index + 1);
                // Singular and plural differ in three places. Indices 1 and 4 give "2 points are
                // flagged as outliers: points 2, 5" and index 1 alone gives "one point is flagged
                // as an outlier: point 2", each followed by the critical value.
                items << QStringLiteral("The outlier test fails: %1 flagged %2: %3 %4.")
                             .arg(outliers.size() == 1 ? QStringLiteral("one point is")
                                                       : QStringLiteral("%1 points are").arg(outliers.size()),
                                  outliers.size() == 1 ? QStringLiteral("as an outlier") : QStringLiteral("as outliers"),
                                  (outliers.size() == 1 ? QStringLiteral("point ") : QStringLiteral("points ")) +
                                      numbers.join(QStringLiteral(", ")),
                                  critical);
            }
        } else {
            items << QStringLiteral("The condition method makes no statistical tests.");
        }
        // Warnings come last and appear whether or not the tests were made.
        for (const FitWarning& warning : result.Warnings())
            items << Escaped(warning.message);
    }
    QString html = QStringLiteral("<ul>\n");
    for (const QString& item : items)
        html += QStringLiteral("<li>") + item + QStringLiteral("</li>\n");
    return html + QStringLiteral("</ul>\n");
}

QString PointsTable(const ReportInput& input, std::size_t rowLimit, bool asText)
{
    const FitResult& result = *input.result;
    // A static empty vector gives the reference below something lasting to bind to when there are
    // no points, and spares a copy when there are.
    static const std::vector<double> kNone;
    const std::vector<double>& points = input.points != nullptr ? *input.points : kNone;
    // Integer division drops an unpaired last value, so 2 * i + 1 stays inside the vector for each
    // row.
    const std::size_t count = points.size() / 2;
    const std::vector<std::size_t> rows = ReportPointRows(result, count, rowLimit);
    QString html;
    // The note appears only when rows were left out. With 12,000 points and a limit of 10,000 it
    // reads "10000 of the 12000 points"; its wording follows the way ReportPointRows chooses for a
    // solved or a failed fit.
    if (rows.size() < count)
        html += QStringLiteral("<p>The table lists %1 of the %2 points: %3, in point order. The text report "
                               "and halvemorrin-fit --json give every point.</p>\n")
                    .arg(rows.size())
                    .arg(count)
                    .arg(result.Solved() ? QStringLiteral("those the outlier test flagged and those with the "
                                                          "largest standardized residuals")
                                         : QStringLiteral("the first ones"));
    const std::vector<double>& adjusted = result.Adjusted();
    const std::vector<double>& residuals = result.Residuals();
    const std::vector<double>& standardized = result.StandardizedResiduals();
    const std::vector<double>& redundancy = result.Redundancy();
    const std::vector<std::int32_t>& outliers = result.Outliers();
    // An index past the end gives an empty cell, so a failed fit with no adjusted values or
    // residuals still lists its points.
    const auto at = [](const std::vector<double>& values, std::size_t i) {
        return i < values.size() ? Fixed(values[i]) : QString();
    };
    // The point as the text report names it: its number, and its name
    // after it where the points carry names.
    const std::vector<std::string>& ids = result.PointIds();
    const auto label = [&ids](std::size_t i) { return Escaped(PointName(i, ids.empty() ? nullptr : &ids)); };
    // What the fit made of the point: flagged by the outlier test, or set
    // aside (rejected by the robust estimation, or left out by the user).
    const std::vector<bool>& used = result.Used();
    const std::vector<std::int32_t>& rejected = result.Rejected();
    // The first match wins: a point that is both rejected and unused reads "rejected", not "left
    // out". The binary search needs the outliers in ascending order; the rejected list is searched
    // from front to back and needs no order. A used list that is empty or too short marks nothing
    // as left out.
    const auto flag = [&](std::size_t i) {
        if (std::binary_search(outliers.begin(), outliers.end(), std::int32_t(i)))
            return QStringLiteral("outlier");
        if (std::find(rejected.begin(), rejected.end(), std::int32_t(i)) != rejected.end())
            return QStringLiteral("rejected");
        if (i < used.size() && !used[i])
            return QStringLiteral("left out");
        return QString();
    };

    if (asText) {
        // A text document lays out a table of a thousand rows in seconds,
        // preformatted lines of the same in milliseconds.
        const auto column = [](const QString& text) { return QLatin1Char(' ') + text.rightJustified(13); };
        // The first heading is padded to 8 characters to match the label's width in the rows. With
        // seven columns of 14 characters, a line is 106 characters long before its flag.
        QString lines = QStringLiteral("   Point") + column(QStringLiteral("x")) + column(QStringLiteral("y")) +
                        column(QStringLiteral("Adj. x")) + column(QStringLiteral("Adj. y")) +
                        column(QStringLiteral("Residual")) + column(QStringLiteral("Std. residual")) +
                        column(QStringLiteral("Redundancy")) + QStringLiteral("  Flag\n");
        for (const std::size_t i : rows) {
            const QString mark = flag(i);
            lines += label(i).rightJustified(8) + column(Fixed(points[2 * i])) + column(Fixed(points[2 * i + 1])) +
                     column(at(adjusted, 2 * i)) + column(at(adjusted, 2 * i + 1)) + column(at(residuals, i)) +
                     column(at(standardized, i)) + column(at(redundancy, i)) +
                     (mark.isEmpty() ? QString() : QStringLiteral("  ") + mark) + QLatin1Char('\n');
        }
        return html + QStringLiteral("<pre style=\"font-size:5.5pt\">") + lines + QStringLiteral("</pre>\n");
    }
    html += QStringLiteral("<table width=\"100%\">\n<tr>");
    for (const char* name : {"Point", "x", "y", "Adj. x", "Adj. y", "Residual", "Std. residual", "Redundancy",
                             "Flag"})
        html += HeaderCell(QString::fromLatin1(name));
    html += QStringLiteral("</tr>\n");
    for (const std::size_t i : rows) {
        // This drives only the row's colour, through the flagged class. Rejected and left out
        // points keep a plain row and are told apart by the Flag column.
        const bool flagged = std::binary_search(outliers.begin(), outliers.end(), std::int32_t(i));
        html += flagged ? QStringLiteral("<tr class=\"flagged\">") : QStringLiteral("<tr>");
        html += Cell(label(i)) + Cell(Fixed(points[2 * i])) + Cell(Fixed(points[2 * i + 1])) +
                Cell(at(adjusted, 2 * i)) + Cell(at(adjusted, 2 * i + 1)) + Cell(at(residuals, i)) +
                Cell(at(standardized, i)) + Cell(at(redundancy, i)) + Cell(flag(i), true) +
                QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

} // namespace

ReportFileFormat ReportFormatForName(const QString& path)
{
    // Only the end of the name counts: "Fit.PDF" is a PDF, while "fit.pdf.txt" is text.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".html")) || lower.endsWith(QLatin1String(".htm")))
        return ReportFileFormat::Html;
    if (lower.endsWith(QLatin1String(".pdf")))
        return ReportFileFormat::Pdf;
    return ReportFileFormat::Text;
}

std::vector<std::size_t> ReportPointRows(const FitResult& result, std::size_t pointCount, std::size_t limit)
{
    std::vector<std::size_t> rows;
    // When everything fits, the rows are simply 0 to pointCount - 1 and no residual is looked at.
    if (pointCount <= limit) {
        rows.resize(pointCount);
        for (std::size_t i = 0; i < pointCount; ++i)
            rows[i] = i;
        return rows;
    }
    // Marks the points already chosen, so that a flagged point is not picked a second time for its
    // large residual.
    std::vector<bool> taken(pointCount, false);
    for (const std::int32_t index : result.Outliers()) {
        // Flagged points have first claim on the limit. If they alone exceed it, those earliest in
        // the list are kept. Stopping here also keeps limit - rows.size() below from wrapping
        // around.
        if (rows.size() == limit)
            break;
        if (index >= 0 && std::size_t(index) < pointCount && !taken[std::size_t(index)]) {
            taken[std::size_t(index)] = true;
            rows.push_back(std::size_t(index));
        }
    }
    // The largest of what is left, by a partial selection.
    const std::vector<double>& standardized = result.StandardizedResiduals();
    // Standardized residuals are used only when there is one for each point; otherwise the plain
    // residuals stand in, and they must pass the same size check below.
    const std::vector<double>& size = standardized.size() == pointCount ? standardized : result.Residuals();
    std::vector<std::size_t> rest;
    if (size.size() == pointCount) {
        rest.reserve(pointCount - rows.size());
        for (std::size_t i = 0; i < pointCount; ++i)
            if (!taken[i])
                rest.push_back(i);
        // Infinite and NaN values rank below a residual of zero. This also keeps NaN out of the
        // comparison, where it would break the ordering that nth_element relies on.
        const auto magnitude = [&size](std::size_t i) {
            return std::isfinite(size[i]) ? std::fabs(size[i]) : -1.0;
        };
        const std::size_t wanted = std::min(limit - rows.size(), rest.size());
        // Moves the wanted largest to the front without ordering them. Ties go to the lower index,
        // so the choice is reproducible. With limit 3, outlier 4 and sizes 0.5, -2.0, NaN, 2.0,
        // 3.1, two more are wanted: points 1 and 3 tie at 2.0 and both come in, and the final sort
        // gives 1, 3, 4.
        std::nth_element(rest.begin(), rest.begin() + std::ptrdiff_t(wanted), rest.end(),
                         [&](std::size_t a, std::size_t b) {
                             const double ma = magnitude(a);
                             const double mb = magnitude(b);
                             return ma != mb ? ma > mb : a < b;
                         });
        rest.resize(wanted);
    } else {
        // With no usable residuals the lowest indices not yet taken fill the table, which for a
        // fit without outliers means the first limit points.
        for (std::size_t i = 0; i < pointCount && rows.size() + rest.size() < limit; ++i)
            if (!taken[i])
                rest.push_back(i);
    }
    rows.insert(rows.end(), rest.begin(), rest.end());
    // Restores point order; at most limit indices are sorted here, however many points there are.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString HtmlEscaped(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // A single pass over the input, so the ampersand of a reference just written is not escaped
    // again. Calling this twice on one text would do that: < would become &amp;lt; and show as
    // &lt; on the page.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        case '\'': escaped += QLatin1String("&#39;"); break;
        default:
            // Control characters have no place in HTML text; a file name
            // may carry them.
            if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
                escaped += QChar(0xfffd);
            else
                escaped += c;
        }
    }
    return escaped;
}

QString ReportHtmlText(const ReportInput& input, const QString& plotSource, int plotWidth, int plotHeight,
                       std::size_t rowLimit, bool pointsAsText)
{
    const QString title = QStringLiteral("Report of ") + Escaped(input.heading.file);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
                   title + QStringLiteral("</title>\n<style>") + QLatin1String(kStyle) +
                   QStringLiteral("</style>\n</head>\n<body>\n<h1>") + title + QStringLiteral("</h1>\n");
    html += HeadingTable(input);
    // The sizes are filled in before plotSource is appended, so a percent sign in it is not taken
    // for a placeholder. It is inserted unescaped and must already be valid inside a quoted
    // attribute.
    html += QStringLiteral("<h2>Plot</h2>\n<p><img alt=\"The points, the adjusted points and the fitted figure\" "
                           "width=\"%1\" height=\"%2\" src=\"")
                .arg(plotWidth)
                .arg(plotHeight) +
            plotSource + QStringLiteral("\"></p>\n");
    html += QStringLiteral("<h2>Unknowns</h2>\n") + UnknownsTable(*input.result);
    html += QStringLiteral("<h2>Statistics and tests</h2>\n") + Statistics(*input.result);
    html += QStringLiteral("<h2>Points</h2>\n") + PointsTable(input, rowLimit, pointsAsText);
    // The text report is escaped as well, since a < in it would otherwise start a tag; the pre
    // element keeps its columns aligned.
    html += QStringLiteral("<h2>Text report</h2>\n<pre>") +
            HtmlEscaped(QString::fromLatin1(input.result->Report().data(), qsizetype(input.result->Report().size()))) +
            QStringLiteral("</pre>\n</body>\n</html>\n");
    return html;
}

void SetUpReportPlot(PlotRenderer& renderer, const ReportInput& input)
{
    const FitResult& result = *input.result;
    static const std::vector<double> kNone;
    // Lays the plot out on the rectangle that ReportHtml later passes to EncodePlot; both come
    // from the same two constants and have to agree.
    renderer.SetData(result.Shape(), input.points != nullptr ? *input.points : kNone, result.Adjusted(),
                     result.Solution(), QRect(0, 0, kReportPlotWidth, kReportPlotHeight));
    // Copied through iterators because the result holds 32-bit indices and the renderer takes
    // std::size_t.
    renderer.SetFlagged(std::vector<std::size_t>(result.Outliers().begin(), result.Outliers().end()));
    renderer.SetLine(PlotRenderer::LineOf(result));
}

QByteArray ReportHtml(const ReportInput& input)
{
    const QRect client(0, 0, kReportPlotWidth, kReportPlotHeight);
    PlotRenderer renderer;
    SetUpReportPlot(renderer, input);
    QString error;
    const QByteArray svg = EncodePlot(renderer, client, PlotFileFormat::Svg, error);
    // Base64 contains no quotes or angle brackets, so the URL can stand in the src attribute as it
    // is.
    const QString source = QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toBase64());
    // The encoding has to match the charset that the document's head declares.
    return ReportHtmlText(input, source, kReportPlotWidth, kReportPlotHeight, kHtmlPointRows, false).toUtf8();
}
