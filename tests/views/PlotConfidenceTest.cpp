// The plot's confidence regions: teal where the ellipse's outline or the
// band's edges fall, named in the legend, and gone with new data.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "views/PlotRenderer.h"

namespace {

// Searches the square of 2 * reach + 1 pixels a side, since antialiasing and rounding can move an
// outline slightly off the computed pixel.
bool TealNear(const QImage& image, const QPoint& at, int reach)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            // QImage::pixel needs a valid position, so the parts of the square outside the image
            // are skipped.
            if (!image.rect().contains(p))
                continue;
            const QRgb pixel = image.pixel(p);
            // Green and blue must both stand well above red, which rules out greys, pure blue and
            // pure red. The upper limit on green rules out pale tints.
            if (qGreen(pixel) > qRed(pixel) + 40 && qBlue(pixel) > qRed(pixel) + 40 && qGreen(pixel) < 200)
                return true;
        }
    return false;
}

TEST(PlotConfidenceTest, TheCentresEllipseIsDrawnAtItsAxesAndNamedInTheLegend)
{
    const QRect client(0, 0, 600, 500);
    PlotRenderer plot;
    // Four observed points on a circle of radius 10 about the origin, with equal adjusted points,
    // so there are no residuals to draw.
    plot.SetData(Circle, {0, 10, 10, 0, 0, -10, -10, 0}, {0, 10, 10, 0, 0, -10, -10, 0}, {0, 0, 10}, client);
    ConfidenceEllipse ellipse;
    ellipse.valid = true;
    ellipse.semiMajor = 4;
    ellipse.semiMinor = 2;
    ellipse.rotation = 0.5;
    plot.SetConfidence(ellipse, ConfidenceBand());
    ASSERT_TRUE(plot.HasConfidence());
    QImage image(client.size(), QImage::Format_RGB32);
    {
        // The inner block ends the painter before any pixel is read.
        QPainter painter(&image);
        plot.Paint(painter, client);
    }
    // The ends of both axes.
    for (const auto& [u, v] : {std::pair{4.0, 0.0}, {-4.0, 0.0}, {0.0, 2.0}, {0.0, -2.0}}) {
        // Turns the axis end (u, v) counter-clockwise by the ellipse's 0.5 radians: (4, 0) becomes
        // about (3.51, 1.92).
        const double x = u * std::cos(0.5) - v * std::sin(0.5);
        const double y = u * std::sin(0.5) + v * std::cos(0.5);
        EXPECT_TRUE(TealNear(image, plot.WorldToClient(x, y), 2)) << u << " " << v;
    }
    // Nothing teal halfway between the ellipse and the circle.
    EXPECT_FALSE(TealNear(image, plot.WorldToClient(7, 0), 1));
    // Taken while the region is shown; its size is compared again after the region has gone.
    const std::vector<QString> legend = plot.LegendTexts();
    EXPECT_NE(std::find(legend.begin(), legend.end(), QString("95 % confidence ellipse of the centre")), legend.end());

    // New data clears it; an invalid region never shows.
    plot.SetData(Circle, {0, 10, 10, 0, 0, -10, -10, 0}, {0, 10, 10, 0, 0, -10, -10, 0}, {0, 0, 10}, client);
    // Even identical data drops the region, because SetData stands for a new adjustment.
    EXPECT_FALSE(plot.HasConfidence());
    plot.SetConfidence(ConfidenceEllipse(), ConfidenceBand());
    EXPECT_FALSE(plot.HasConfidence());
    // Just the region's own entry may disappear from the legend.
    EXPECT_EQ(plot.LegendTexts().size(), legend.size() - 1);
}

TEST(PlotConfidenceTest, TheLinesBandIsDrawnAtItsHalfWidthOnBothSides)
{
    const QRect client(0, 0, 600, 500);
    PlotRenderer plot;
    // Coordinates alternate x, y. The adjusted points lie on y = x, the line given by gradient 1
    // and intercept 0.
    const std::vector<double> points = {-10, -9, -5, -5, 0, 1, 5, 4, 10, 11};
    const std::vector<double> adjusted = {-10, -10, -5, -5, 0, 0, 5, 5, 10, 10};
    plot.SetData(Line, points, adjusted, {1, 0}, client);
    ConfidenceBand band;
    band.valid = true;
    band.gradient = 1;
    band.intercept = 0;
    band.varIntercept = 1;
    band.varGradient = 0.01;
    band.t = 2;
    plot.SetConfidence(ConfidenceEllipse(), band);
    ASSERT_TRUE(plot.HasConfidence());
    QImage image(client.size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        plot.Paint(painter, client);
    }
    // The half width is measured vertically, so at each x the edges lie at y = x + half and y = x
    // - half. The middle and both sides are probed because the width depends on x.
    for (const double x : {-8.0, 0.0, 8.0}) {
        const double half = band.HalfWidth(x);
        EXPECT_TRUE(TealNear(image, plot.WorldToClient(x, x + half), 2)) << x;
        EXPECT_TRUE(TealNear(image, plot.WorldToClient(x, x - half), 2)) << x;
    }
    // At x = 0 the gradient's variance plays no part: t * sqrt(varIntercept) = 2 * 1 = 2.
    EXPECT_DOUBLE_EQ(band.HalfWidth(0), 2.0);
    const std::vector<QString> legend = plot.LegendTexts();
    EXPECT_NE(std::find(legend.begin(), legend.end(), QString("95 % confidence band of the line")), legend.end());
    // A band belongs to a line only.
    plot.SetData(Circle, points, adjusted, {0, 0, 10}, client);
    // The band is still marked valid here, so it is the circle that makes the plot refuse it.
    plot.SetConfidence(ConfidenceEllipse(), band);
    EXPECT_FALSE(plot.HasConfidence());
}

} // namespace
