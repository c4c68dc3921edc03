#include "views/ReportDocument.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include "views/PlotRenderer.h"

namespace {

// The plot goes into the PDF as a picture twice the size it is shown, so
// that it stays sharp when printed; a text document draws no SVG.
constexpr int kPlotImageScale = 2;

// The PDF's text document is laid out at 72 units an inch: the plot
// takes about two thirds of an A4 page's width.
constexpr int kPdfPlotWidth = 440;

} // namespace

QByteArray ReportPdf(const ReportInput& input, QString& error)
{
    PlotRenderer renderer;
    SetUpReportPlot(renderer, input);
    const QRect client(0, 0, kReportPlotWidth, kReportPlotHeight);
    QImage plot(client.size() * kPlotImageScale, QImage::Format_RGB32);
    if (plot.isNull()) {
        error = QStringLiteral("not enough memory for the plot");
        return {};
    }
    plot.setDevicePixelRatio(kPlotImageScale);
    plot.fill(Qt::white);
    {
        QPainter painter(&plot);
        renderer.Paint(painter, client);
    }

    QTextDocument document;
    // Nine columns of coordinates fit across an A4 page at this size.
    QFont font = document.defaultFont();
    font.setPointSizeF(7.5);
    document.setDefaultFont(font);
    const QUrl plotName(QStringLiteral("halvemorrin-plot.png"));
    document.addResource(QTextDocument::ImageResource, plotName, plot);
    document.setHtml(ReportHtmlText(input, plotName.toString(), kPdfPlotWidth,
                                    kPdfPlotWidth * kReportPlotHeight / kReportPlotWidth, kPdfPointRows, true));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot make the PDF in memory");
        return {};
    }
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QString::fromStdString("Report of " + input.heading.file));
        pdf.setCreator(QStringLiteral("Halvemorrin"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
        document.print(&pdf);
    }
    buffer.close();
    if (!bytes.startsWith("%PDF")) {
        error = QStringLiteral("cannot draw the report");
        return {};
    }
    return bytes;
}

QByteArray ReportFileBytes(const ReportInput& input, ReportFileFormat format, QString& error)
{
    switch (format) {
    case ReportFileFormat::Html:
        return ReportHtml(input);
    case ReportFileFormat::Pdf:
        return ReportPdf(input, error);
    case ReportFileFormat::Text:
        break;
    }
    const std::string& report = input.result->Report();
    return QByteArray(report.data(), qsizetype(report.size()));
}
