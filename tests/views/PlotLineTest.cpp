// The plot's line drawn from its bearing: a north-south line, whose
// gradient and intercept are not numbers, is drawn like every other, and
// a line in another direction lies where its gradient and intercept put it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Fit.h"
#include "views/PlotRenderer.h"

namespace {

const QRect kClient(0, 0, 500, 400);

// The black figure, antialiased over white or the grid; the frame and the
// grid are tinted, the points red and blue.
bool IsInk(QRgb p)
{
    const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
    return high < 200 && high - low <= 10;
}

QImage Render(const PlotRenderer& plot)
{
    QImage image(kClient.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    plot.Paint(painter, kClient);
    // The legend's sample of the figure is no part of the figure.
    painter.fillRect(plot.LegendArea(kClient), Qt::white);
    return image;
}

FitResult Orthogonal(const std::vector<double>& points)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    return Fit(points, Line, 1, settings);
}

PlotRenderer Plot(const FitResult& result, const std::vector<double>& points)
{
    PlotRenderer plot;
    plot.SetData(Line, points, result.Adjusted(), result.Solution(), kClient);
    plot.SetLine(PlotRenderer::LineOf(result));
    return plot;
}

// The ink pixels of each row of the data area, by column.
std::vector<std::vector<int>> InkByRow(const QImage& image, const QRect& data)
{
    std::vector<std::vector<int>> rows;
    for (int y = data.top(); y <= data.bottom(); ++y) {
        std::vector<int> columns;
        for (int x = data.left(); x <= data.right(); ++x)
            if (IsInk(image.pixel(x, y)))
                columns.push_back(x);
        rows.push_back(columns);
    }
    return rows;
}

TEST(PlotLine, ANorthSouthLineIsDrawnTopToBottomInItsColumn)
{
    // Points on x = 412350.25 (a survey easting): the fit's gradient and
    // intercept are not numbers, its bearing is north.
    std::vector<double> points;
    for (int i = 0; i < 12; ++i) {
        points.push_back(412350.25);
        points.push_back(5711000.0 + 3.5 * i);
    }
    const FitResult result = Orthogonal(points);
    ASSERT_TRUE(result.Solved());
    ASSERT_TRUE(std::isnan(result.Solution()[0]));
    ASSERT_TRUE(result.BearingOfLine().has_value());

    const PlotRenderer plot = Plot(result, points);
    ASSERT_TRUE(plot.LineShown().has_value());
    const QImage image = Render(plot);
    const QRect data = PlotRenderer::DataArea(kClient).adjusted(1, 1, -1, -1);
    const int column = plot.WorldToClient(412350.25, 5711000.0).x();
    ASSERT_GT(column, data.left());
    ASSERT_LT(column, data.right());
    // The rows of the data area have the line's ink at the points' column
    // (a pixel either side for the antialiasing; the points' marks cover
    // it in a few rows), and no row has any elsewhere.
    int rowsWithLine = 0;
    for (const std::vector<int>& ink : InkByRow(image, data)) {
        rowsWithLine += ink.empty() ? 0 : 1;
        for (const int x : ink)
            ASSERT_LE(std::abs(x - column), 1) << "ink at " << x << " beside the line at " << column;
    }
    EXPECT_GT(rowsWithLine, data.height() * 4 / 5);
    // The legend names it.
    const std::vector<QString> legend = plot.LegendTexts();
    EXPECT_NE(std::find(legend.begin(), legend.end(), QStringLiteral("Fitted line")), legend.end())
        << legend.size();
}

TEST(PlotLine, ZoomedAwayFromItsPointTheLineStillCrossesTheView)
{
    std::vector<double> points;
    for (int i = 0; i < 8; ++i) {
        points.push_back(-2.0);
        points.push_back(double(i));
    }
    PlotRenderer plot = Plot(Orthogonal(points), points);
    // Far down the line, beyond the points, a hundred times closer.
    plot.ZoomAt(plot.WorldToClient(-2.0, 0.0), 100.0);
    plot.Pan(QPoint(0, -2000));
    const QImage image = Render(plot);
    const QRect data = PlotRenderer::DataArea(kClient).adjusted(1, 1, -1, -1);
    const int column = plot.WorldToClient(-2.0, 0.0).x();
    int rowsWithLine = 0;
    for (const std::vector<int>& ink : InkByRow(image, data))
        rowsWithLine += std::any_of(ink.begin(), ink.end(), [column](int x) { return std::abs(x - column) <= 1; })
                            ? 1
                            : 0;
    EXPECT_GT(rowsWithLine, data.height() * 3 / 4);
}

TEST(PlotLine, ASlopedLineFromItsBearingLiesOnItsGradientAndIntercept)
{
    // y = 0.4 x + 1 with alternating offsets across it: the bearing's line
    // and the gradient's line are one.
    std::vector<double> points;
    for (int i = 0; i < 10; ++i) {
        const double x = -4.0 + i;
        const double off = (i % 2 == 0 ? 0.05 : -0.05);
        points.push_back(x - 0.4 * off);
        points.push_back(0.4 * x + 1 + off);
    }
    const FitResult result = Orthogonal(points);
    ASSERT_TRUE(result.Solved());
    const PlotRenderer plot = Plot(result, points);
    ASSERT_TRUE(plot.LineShown().has_value());
    const double m = result.Solution()[0];
    const double c = result.Solution()[1];
    const QImage image = Render(plot);
    const QRect data = PlotRenderer::DataArea(kClient).adjusted(2, 2, -2, -2);
    // Where the points and their residual vectors leave it in sight.
    int checked = 0;
    int inked = 0;
    for (int x = data.left(); x <= data.right(); x += 7) {
        const double worldX = plot.ClientToWorld(QPoint(x, 0)).x();
        const QPoint on = plot.WorldToClient(worldX, m * worldX + c);
        if (!data.contains(on) || plot.LegendArea(kClient).contains(on))
            continue;
        bool ink = false;
        for (int dy = -2; dy <= 2; ++dy)
            ink = ink || IsInk(image.pixel(x, on.y() + dy));
        inked += ink ? 1 : 0;
        ++checked;
    }
    EXPECT_GT(checked, 40);
    EXPECT_GE(inked, checked * 9 / 10);
}

TEST(PlotLine, OnlyTheOrthogonalMethodsSolvedLineIsDrawnFromItsBearing)
{
    const std::vector<double> points = {0, 0, 1, 1.1, 2, 1.9, 3, 3.05};
    EXPECT_TRUE(PlotRenderer::LineOf(Orthogonal(points)).has_value());
    // The condition method's line keeps its gradient and intercept.
    const FitResult condition = Fit(points, Line, 1, FitSettings());
    ASSERT_TRUE(condition.Solved());
    ASSERT_TRUE(condition.BearingOfLine().has_value());
    EXPECT_FALSE(PlotRenderer::LineOf(condition).has_value());
    FitSettings orthogonal;
    orthogonal.method = FitMethod::Orthogonal;
    EXPECT_FALSE(PlotRenderer::LineOf(Fit({0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5.1}, Circle, 1, orthogonal)).has_value());
    // New data forgets the bearing.
    PlotRenderer plot = Plot(Orthogonal(points), points);
    plot.SetData(Line, points, {}, {}, kClient);
    EXPECT_FALSE(plot.LineShown().has_value());
}

} // namespace
