// The report files: HTML that stands on its own and validates, PDF through
// Qt's writer, the points table bounded for large fits.
#include "views/ReportDocument.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/Fit.h"

namespace {

// Gander, Golub and Strebel's circle (BIT 34, 1994), whose geometric fit
// they give as centre (4.7398, 2.9835) and radius 4.7142.
const std::vector<double> kGgsPoints = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};

FitSettings Orthogonal()
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    return settings;
}

ReportInput InputFor(const FitResult& result, const std::vector<double>& points, const std::string& file)
{
    ReportInput input;
    input.heading.file = file;
    input.heading.shape = result.Shape();
    input.heading.settings = result.Settings();
    input.heading.fitted = "2026-12-21 10:11:12";
    input.result = &result;
    input.points = &points;
    return input;
}

// The text of the cell after the row header `name` in the unknowns table.
double UnknownValue(const QString& html, const QString& name)
{
    const QRegularExpression row(QStringLiteral("<td class=\"l\">%1</td><td>([^<]*)</td>")
                                     .arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch match = row.match(html);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

TEST(ReportDocument, EscapesEveryMarkupCharacterAndDropsControlCharacters)
{
    const struct {
        QString text;
        QString escaped;
    } table[] = {
        {QStringLiteral("plain.txt"), QStringLiteral("plain.txt")},
        {QStringLiteral("<&>\"'"), QStringLiteral("&lt;&amp;&gt;&quot;&#39;")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
        {QStringLiteral("a\x01" "b"), QStringLiteral("a\uFFFDb")},
        {QStringLiteral("σ0 – ü"), QStringLiteral("σ0 – ü")},
    };
    for (const auto& row : table)
        EXPECT_EQ(HtmlEscaped(row.text), row.escaped) << row.text.toStdString();
}

TEST(ReportDocument, HtmlHoldsTheHeadingTheUnknownsTheTestsAndTheTextReport)
{
    const FitResult result = Fit(kGgsPoints, Circle, 1, Orthogonal());
    ASSERT_TRUE(result.Solved());
    const QString html = QString::fromUtf8(ReportHtml(InputFor(result, kGgsPoints, "survey <a&b>\".txt")));

    // Only the escaped name, in the title, the heading and its table.
    EXPECT_FALSE(html.contains(QStringLiteral("<a&b>")));
    EXPECT_EQ(html.count(QStringLiteral("survey &lt;a&amp;b&gt;&quot;.txt")), 3);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">")));
    for (const char* part : {"Circle", "orthogonal distances", "2026-12-21 10:11:12",
                             "σ0 = 1, α = 0.05, α0 = 0.001", "The global test of the model", "The outlier test"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(part))) << part;

    // Nothing from outside: no link, script or remote source.
    for (const char* external : {"http:", "https:", "<link", "<script", "@import", "url("})
        EXPECT_FALSE(html.contains(QLatin1String(external))) << external;
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"data:image/svg+xml;base64,")));

    EXPECT_NEAR(UnknownValue(html, QStringLiteral("Centre X")), 4.7398, 1e-4);
    EXPECT_NEAR(UnknownValue(html, QStringLiteral("Centre Y")), 2.9835, 1e-4);
    EXPECT_NEAR(UnknownValue(html, QStringLiteral("Circle radius")), 4.7142, 1e-4);

    // Every line of the text report, as it is.
    const QString pre = html.section(QStringLiteral("<pre>"), 1).section(QStringLiteral("</pre>"), 0, 0);
    EXPECT_EQ(pre, QString::fromStdString(result.Report()));
    // A row for each of the six points, numbered from 1.
    EXPECT_EQ(html.count(QRegularExpression(QStringLiteral("<tr( class=\"flagged\")?><td>[1-6]</td>"))), 6);
}

TEST(ReportDocument, HtmlValidatesWithXmllint)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed (Debian: libxml2-utils); the HTML is not validated";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both methods, a failed fit and a flagged point.
    std::vector<double> outlier = kGgsPoints;
    outlier.insert(outlier.end(), {4.7, 30});
    const struct {
        const char* name;
        std::vector<double> points;
        FitShape shape;
        FitSettings settings;
    } table[] = {
        {"condition", kGgsPoints, Circle, FitSettings()},
        {"orthogonal", kGgsPoints, Ellipse, Orthogonal()},
        {"flagged", outlier, Circle, Orthogonal()},
        {"failed", {1, 1, 2, 2}, Circle, FitSettings()},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const FitResult result = Fit(row.points, row.shape, 2, row.settings);
        const QString path = dir.filePath(QString::fromLatin1(row.name) + QStringLiteral(".html"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ReportHtml(InputFor(result, row.points, "<&>\"")));
        file.close();
        QProcess process;
        process.start(xmllint, {QStringLiteral("--html"), QStringLiteral("--noout"), path});
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(process.readAllStandardError(), QByteArray());
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    }
}

TEST(ReportDocument, PdfHasPagesAndTheReportsTitle)
{
    const FitResult result = Fit(kGgsPoints, Circle, 1, Orthogonal());
    QString error;
    const QByteArray pdf = ReportPdf(InputFor(result, kGgsPoints, "ggs.txt"), error);
    ASSERT_TRUE(pdf.startsWith("%PDF-")) << error.toStdString();
    const qsizetype pages = pdf.indexOf("/Type /Pages");
    ASSERT_GE(pages, 0);
    const qsizetype count = pdf.indexOf("/Count ", pages);
    ASSERT_GE(count, 0);
    EXPECT_GE(pdf.mid(count + 7, 4).trimmed().split('\n').front().toInt(), 1);
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
}

TEST(ReportDocument, TheFormatFollowsTheEnding)
{
    EXPECT_EQ(ReportFormatForName(QStringLiteral("a.HTML")), ReportFileFormat::Html);
    EXPECT_EQ(ReportFormatForName(QStringLiteral("a.htm")), ReportFileFormat::Html);
    EXPECT_EQ(ReportFormatForName(QStringLiteral("a.Pdf")), ReportFileFormat::Pdf);
    EXPECT_EQ(ReportFormatForName(QStringLiteral("a.txt")), ReportFileFormat::Text);
    EXPECT_EQ(ReportFormatForName(QStringLiteral("html")), ReportFileFormat::Text);
}

// A result of `count` points with these standardized residuals and flags.
FitResult ResultWith(std::vector<double> standardized, std::vector<std::int32_t> outliers)
{
    FitResult::Fields fields;
    fields.status = FitStatus::Converged;
    fields.residuals = std::make_shared<const std::vector<double>>(standardized.size(), 0.0);
    fields.standardizedResiduals = std::make_shared<const std::vector<double>>(std::move(standardized));
    fields.outliers = std::move(outliers);
    return FitResult(std::move(fields));
}

TEST(ReportDocument, ALargeFitListsTheFlaggedPointsAndTheLargestResidualsInPointOrder)
{
    // Residuals of a fixed pseudo-random sequence, some of them equal and
    // one not a number.
    std::vector<double> w(500);
    std::uint32_t state = 12345;
    for (double& value : w) {
        state = state * 1664525u + 1013904223u;
        value = double(int(state >> 20) % 200 - 100) / 10.0;
    }
    w[17] = std::nan("");
    const std::vector<std::int32_t> flagged = {3, 250, 499};
    const FitResult result = ResultWith(w, flagged);

    for (const std::size_t limit : {std::size_t(3), std::size_t(10), std::size_t(40), std::size_t(500)}) {
        SCOPED_TRACE(limit);
        // By brute force: every index ordered by |w| (largest first, the
        // lower index first among equals, NaN last) after the flagged ones.
        std::vector<std::size_t> order(w.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const double ma = std::isnan(w[a]) ? -1 : std::fabs(w[a]);
            const double mb = std::isnan(w[b]) ? -1 : std::fabs(w[b]);
            return ma > mb;
        });
        std::vector<std::size_t> expected(flagged.begin(), flagged.end());
        for (const std::size_t i : order)
            if (expected.size() < limit && std::find(expected.begin(), expected.end(), i) == expected.end())
                expected.push_back(i);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ReportPointRows(result, w.size(), limit), expected);
    }
}

} // namespace

namespace {

// The rows of the report's points table: the HTML table's, or the
// preformatted columns' lines.
QString PointsTableOf(const QString& html, bool asText)
{
    const QString start = asText ? QStringLiteral("<pre style=\"font-size:5.5pt\">") : QStringLiteral("<table width=\"100%\">");
    const QString end = asText ? QStringLiteral("</pre>") : QStringLiteral("</table>");
    const qsizetype from = html.indexOf(start);
    if (from < 0)
        return {};
    const qsizetype to = html.indexOf(end, from);
    return html.mid(from + start.size(), to - from - start.size());
}

// The points table names each point as the text report does, its name
// escaped, and says which points the fit left out; without names the
// table keeps the bare numbers. Both the table and the preformatted
// columns of the PDF.
TEST(ReportDocument, ThePointsTableNamesThePointsAndMarksTheLeftOut)
{
    std::vector<double> points = kGgsPoints;
    points.insert(points.end(), {6, 3});
    PointData data;
    data.ids = {"K1", "K2", "K3", "K4", "K5", "K6", "X<9>"};
    data.used = {1, 1, 1, 1, 1, 1, 0};
    const FitResult named = Fit(points, data, Circle, 1, Orthogonal());
    ASSERT_TRUE(named.Solved()) << named.Report();
    const ReportInput input = InputFor(named, points, "named.txt");
    for (const bool asText : {false, true}) {
        SCOPED_TRACE(asText);
        const QString html = ReportHtmlText(input, QStringLiteral("plot.svg"), 800, 600, kHtmlPointRows, asText);
        EXPECT_FALSE(html.contains(QStringLiteral("X<9>")));
        const QString table = PointsTableOf(html, asText);
        ASSERT_FALSE(table.isEmpty()) << html.toStdString();
        // Each row begins with the point's label; the last one alone is
        // left out.
        const QStringList rows = table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList labels;
        for (const QString& row : rows) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^(?:<tr[^>]*><td>)? *([^<]*?\\))")).match(row);
            if (match.hasMatch())
                labels << match.captured(1);
        }
        EXPECT_EQ(labels, (QStringList{"1 (K1)", "2 (K2)", "3 (K3)", "4 (K4)", "5 (K5)", "6 (K6)", "7 (X&lt;9&gt;)"}))
            << table.toStdString();
        EXPECT_EQ(table.count(QStringLiteral("left out")), 1) << table.toStdString();
        EXPECT_TRUE(rows.filter(QStringLiteral("X&lt;9&gt;")).value(0).contains(QStringLiteral("left out")));
    }
    const std::vector<double> plain = kGgsPoints;
    const FitResult unnamed = Fit(plain, PointData(), Circle, 1, Orthogonal());
    const QString html = ReportHtmlText(InputFor(unnamed, plain, "plain.txt"), QStringLiteral("plot.svg"), 800, 600,
                                        kHtmlPointRows, false);
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>1</td><td>1.000000</td>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("left out")));
}

} // namespace
