// How the report is laid out on paper.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include "shell/PrintJob.h"
#include "views/PlotRenderer.h"

namespace {

// Checks the cutting of one line by its row width and row limit, including a line that exactly
// fills its rows and an empty one, which still gives one empty row.
TEST(PrintRows, CutsLongLinesIntoRowsAndSaysWhatItLeavesOut)
{
    const struct {
        const char* line;
        int perRow;
        int maxRows;
        // The note counts towards the row width: in the 30-wide case it takes 25 characters, so 5
        // of the 40 b's stay and 35 are counted as left out. At width 10 the note alone is longer
        // than the row, so it stands there without any text.
        QStringList rows;
    } table[] = {
        {"", 10, 3, {""}},
        {"short", 10, 3, {"short"}},
        {"exactly10!", 10, 3, {"exactly10!"}},
        {"abcdefghijkl", 5, 3, {"abcde", "fghij", "kl"}},
        {"abcdefghijklmno", 5, 3, {"abcde", "fghij", "klmno"}},
        // One row too many: the last row names what is left out.
        {"abcdefghijklmnopqrstuvwxyz0123456789", 10, 2,
         {"abcdefghij", " ... (26 more characters)"}},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 30, 2,
         {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbb ... (35 more characters)"}},
        // What is left fits the last row: nothing is cut.
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN", 30, 2,
         {"abcdefghijklmnopqrstuvwxyz0123", "456789ABCDEFGHIJKLMN"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(PrintRows(QString::fromLatin1(row.line), row.perRow, row.maxRows), row.rows);
    }
    // A megabyte line stays a few rows.
    EXPECT_EQ(PrintRows(QString(1 << 20, QLatin1Char('x')), 100, 40).size(), 40);
}

TEST(PrintPlotAndReport, FillsAsManyNumberedPagesAsTheReportNeeds)
{
    QTemporaryDir dir;
    PlotRenderer plot;
    plot.SetData(Line, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1, 2, 2}, {1, 0}, QRect(0, 0, 400, 300));

    const auto pages = [&](int lines) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.filePath(QStringLiteral("p%1.pdf").arg(lines));
        printer.setOutputFileName(path);
        QStringList report;
        for (int i = 0; i < lines; ++i)
            report << QStringLiteral("line %1").arg(i);
        QString error;
        // An ASSERT would not compile here, since it returns without a value and this lambda
        // returns a number.
        EXPECT_TRUE(PrintPlotAndReport(printer, plot, QSize(400, 300), report, QStringLiteral("t"), error));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray pdf = file.readAll();
        // Starting at the page tree skips a count that belongs to some earlier object.
        const qsizetype count = pdf.indexOf("/Count ", pdf.indexOf("/Type /Pages"));
        // Skips the 7 characters of the key and reads the digits up to the line's end.
        return pdf.mid(count + 7, 6).split('\n').front().trimmed().toInt();
    };
    EXPECT_EQ(pages(0), 1);
    EXPECT_EQ(pages(10), 1);
    const int many = pages(400);
    // Only bounds are checked, as the lines that fit a page depend on font and paper.
    EXPECT_GE(many, 4);
    EXPECT_GT(pages(800), many);
}

} // namespace
