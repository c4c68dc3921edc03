/*
 * Lays out a plot and a text report on paper. One function cuts a report line into rows of fixed
 * length; the other draws title, plot and rows down the page, carrying a vertical position from
 * step to step. When the next row would run into the footer, the page is closed with its number
 * and a new one begun.
 */
#include "shell/PrintJob.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QObject>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "views/PlotRenderer.h"

namespace {

// Rows a single report line may fill before it is cut.
constexpr int kMaxRowsPerLine = 40;

} // namespace

QStringList PrintRows(const QString& line, int charactersPerRow, int maxRows)
{
    const qsizetype perRow = std::max(charactersPerRow, 1);
    const int rows = std::max(maxRows, 1);
    QStringList result;
    // The loop below yields nothing for an empty line, so without this a blank line of the report
    // would vanish on paper.
    if (line.isEmpty())
        return {QString()};
    for (qsizetype at = 0; at < line.size(); at += perRow) {
        // A remainder that just fits is printed whole; only a longer one turns the last row into a
        // note.
        if (result.size() == rows - 1 && line.size() - at > perRow) {
            // The last row says what it leaves out, in as much room as it has.
            const auto note = [](qsizetype omitted) {
                return QObject::tr(" ... (%1 more characters)").arg(omitted);
            };
            // Room is reserved for the note with the larger count, so the final one is never
            // longer. With 40 characters a row, 2 rows and a line of 100, the second row has 60
            // left: the note takes 25, 15 characters stay and 45 are reported omitted.
            const qsizetype keep = std::max<qsizetype>(perRow - note(line.size() - at).size(), 0);
            result << line.mid(at, keep) + note(line.size() - at - keep);
            return result;
        }
        result << line.mid(at, perRow);
    }
    return result;
}

bool PrintPlotAndReport(QPrinter& printer, const PlotRenderer& plot, const QSize& plotSize,
                        const QStringList& report, const QString& title, QString& error)
{
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QObject::tr("The printer could not be started.");
        return false;
    }

    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    QFont body = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    body.setPointSizeF(8);
    QFont heading = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    heading.setPointSizeF(12);
    heading.setBold(true);
    QFont footer = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    footer.setPointSizeF(8);

    // Measured for the printer, whose resolution differs from the screen's.
    const QFontMetricsF bodyMetrics(body, &printer);
    const QFontMetricsF footerMetrics(footer, &printer);
    const qreal rowHeight = bodyMetrics.lineSpacing();
    const qreal footerHeight = 2 * footerMetrics.lineSpacing();
    const qreal bottom = page.height() - footerHeight;
    // Averaged over 100 characters, since a rounding error in one advance would add up along a
    // row.
    const qreal charWidth = bodyMetrics.horizontalAdvance(QString(100, QLatin1Char('M'))) / 100;
    const int perRow = std::max(int(page.width() / charWidth), 10);

    int pageNumber = 1;
    // Leaves the footer font set, so the body font must be set again before more rows are drawn.
    const auto finishPage = [&] {
        painter.setFont(footer);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, page.height() - footerHeight, page.width(), footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QObject::tr("Page %1").arg(pageNumber));
    };

    // The title, then the plot as large as the page allows.
    painter.setFont(heading);
    const QFontMetricsF headingMetrics(heading, &printer);
    painter.drawText(QRectF(0, 0, page.width(), headingMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    qreal y = 1.5 * headingMetrics.lineSpacing();

    if (plotSize.width() > 0 && plotSize.height() > 0) {
        // One factor for both directions keeps the proportions. A page of 4800 by 6800 and a plot
        // of 800 by 400 give min(6, 8.5) = 6, drawn 4800 by 2400.
        const qreal scale = std::min(page.width() / plotSize.width(), 0.5 * page.height() / plotSize.height());
        const QSizeF drawn(plotSize.width() * scale, plotSize.height() * scale);
        painter.save();
        painter.translate(0, y);
        painter.scale(scale, scale);
        plot.Paint(painter, QRect(QPoint(0, 0), plotSize));
        // Back to page coordinates, in which the frame and the rows are placed.
        painter.restore();
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(QPointF(0, y), drawn));
        y += drawn.height() + rowHeight;
    }

    painter.setFont(body);
    painter.setPen(Qt::black);
    for (const QString& line : report) {
        for (const QString& row : PrintRows(line, perRow, kMaxRowsPerLine)) {
            if (y + rowHeight > bottom) {
                finishPage();
                printer.newPage();
                ++pageNumber;
                painter.setFont(body);
                y = 0;
            }
            // The point given to drawText is the baseline, so the ascent is added to keep the
            // row's top at y.
            painter.drawText(QPointF(0, y + bodyMetrics.ascent()), row);
            y += rowHeight;
        }
    }
    // The loop closes a page only when another row follows, so the last one is closed here.
    finishPage();
    painter.end();
    return true;
}
