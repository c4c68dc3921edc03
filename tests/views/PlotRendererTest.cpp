/*
 * Feeds PlotRenderer small data sets, paints it into an off-screen QImage and judges the picture
 * by pixel colour, beside direct checks of extent, scale and coordinate mapping. Most pictures use
 * kClient, whose data area begins at pixel (0, 0), so a result of WorldToClient can index the
 * image directly. The colour predicates tell the layers apart and therefore have to follow the
 * renderer's colours. Marks such as highlights are set after SetData, which drops them, whereas a
 * zoomed view outlasts new data.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "views/PlotRenderer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The client rectangle whose data area is `data`: the coordinate rules are
// checked on the data area, the frame around it is drawn outside.
QRect Around(const QRect& data)
{
    // Measures the frame's margins on a large rectangle and adds them around data with the
    // opposite sign. If the data area began 50 pixels in, the result would begin 50 pixels to the
    // left of data. This relies on margins that do not depend on the client's size.
    const QRect big(0, 0, 1000, 1000);
    const QRect inner = PlotRenderer::DataArea(big);
    return data.adjusted(big.left() - inner.left(), big.top() - inner.top(), big.right() - inner.right(),
                         big.bottom() - inner.bottom());
}

// Has to be defined before kClient, which is computed from it during static initialization in this
// order.
const QRect kData(0, 0, 400, 300);
const QRect kClient = Around(kData);

bool IsWhite(QRgb p) { return p == qRgb(255, 255, 255); }
// The grid, and the lines x = 0 and y = 0: tinted, unlike the figure.
bool IsGrid(QRgb p) { return p == qRgb(226, 229, 236); }
// An exact colour, so an antialiased or overpainted pixel of these lines does not count.
bool IsZeroLine(QRgb p) { return p == qRgb(125, 135, 160); }
// The thresholds leave room for some blending at a dot's rim; IsBlue mirrors them.
bool IsRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }
bool IsBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80; }
// The black figure, antialiased over white or the grid.
bool IsInk(QRgb p)
{
    // Ink is neutral and fairly dark. The zero lines fail because their channels spread by 160 -
    // 125 = 35, and the grid fails because its brightest channel is 236.
    const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
    return high < 200 && high - low <= 10;
}

// The data area of the picture (the image is kData), the legend left out
// unless asked for: its samples of the marks are not the marks.
QImage Render(const PlotRenderer& plot, const QRect& client = kClient, QColor base = Qt::white,
              bool legend = false)
{
    // The image covers the data area alone, so with kClient the frame falls at negative or too
    // large coordinates and is cut off.
    QImage image(kData.size(), QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    plot.Paint(painter, client);
    if (!legend)
        painter.fillRect(plot.LegendArea(client), Qt::white);
    return image;
}

int Count(const QImage& image, const std::function<bool(QRgb)>& test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Tests a square of 2 * radius + 1 pixels a side. Positions outside the image are skipped, so a
// point at the border can be probed too; radius 0 tests the one pixel.
bool Near(const QImage& image, QPoint at, int radius, const std::function<bool(QRgb)>& test)
{
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.valid(x, y) && test(image.pixel(x, y)))
                return true;
    return false;
}

PlotRenderer Fitted(FitShape figure, const std::vector<double>& parameters,
                    const std::vector<double>& points = {-5, -5, 5, 5})
{
    PlotRenderer plot;
    plot.SetData(figure, points, points, parameters, kClient);
    return plot;
}

TEST(PlotRendererPicture, FreshPlotShowsTheTrueAxesOverTheGrid)
{
    // Extent -1 ... 1 at 150 pixels a unit: the world origin is the centre.
    PlotRenderer plot;
    plot.Reset(kClient);
    const QImage image = Render(plot);
    int grid = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const QRgb p = image.pixel(x, y);
            // The world origin falls on pixel (200, 150), so the axes fill exactly this column and
            // this row.
            if (x == 200 || y == 150) {
                ASSERT_TRUE(IsZeroLine(p)) << "pixel " << x << ", " << y;
                continue;
            }
            ASSERT_TRUE(IsWhite(p) || IsGrid(p)) << "pixel " << x << ", " << y;
            grid += IsGrid(p) ? 1 : 0;
        }
    // One grid line of a single pixel's width colours at most 399 pixels here, a full row less its
    // crossing with x = 0, so the count needs at least two lines.
    EXPECT_GT(grid, 400) << "a grid line or more each way";
}

TEST(PlotRendererPicture, DrawsTheLinesOfZeroWhereTheyAreNotTheCentre)
{
    struct Case {
        std::vector<double> points;
        bool zeroInView;
    };
    // The first extent is centred on (4, 1), which puts the origin near pixel (48, 188). The
    // second view covers x from about 1.2 to 6.8 and y from 2.9 to 7.1, so neither axis is in
    // sight.
    for (const Case& c : {Case{{-1, -1, 9, 3}, true}, Case{{3, 3, 5, 7}, false}}) {
        PlotRenderer plot;
        plot.SetData(Line, c.points, c.points, {0.4, -0.6}, kClient);
        const QImage image = Render(plot);
        const QPoint origin = plot.WorldToClient(0, 0);
        if (!c.zeroInView) {
            EXPECT_EQ(Count(image, IsZeroLine), 0);
            continue;
        }
        // With the origin at the centre the test could not tell true axes from lines fixed to the
        // middle.
        ASSERT_NE(origin.x(), 200);
        ASSERT_NE(origin.y(), 150);
        // Points or the fitted line may cover the axis in places, so any pixel that is not white
        // passes here. The probes at row 3 and column 3 then ask for the axis colour itself.
        for (int y = 0; y < 300; y += 7)
            EXPECT_TRUE(IsZeroLine(image.pixel(origin.x(), y)) || !IsWhite(image.pixel(origin.x(), y))) << y;
        EXPECT_TRUE(IsZeroLine(image.pixel(origin.x(), 3)));
        EXPECT_TRUE(IsZeroLine(image.pixel(3, origin.y())));
        // The middle column must not carry a zero line when the origin lies elsewhere.
        EXPECT_FALSE(IsZeroLine(image.pixel(200, 3)));
    }
}

TEST(PlotRendererPicture, DrawsOnlyTheFrameWithoutInputPoints)
{
    PlotRenderer plot;
    // Adjusted points and line parameters are given on purpose: without observed points neither
    // may be drawn.
    plot.SetData(Line, {}, {1, 2, 3, 4}, {1, 0}, kClient);
    const QImage image = Render(plot);
    // Counts whatever is neither background, grid nor axis, so a stray mark of any colour fails
    // the test.
    EXPECT_EQ(Count(image, [](QRgb p) { return !IsWhite(p) && !IsGrid(p) && !IsZeroLine(p); }), 0);
}

TEST(PlotRendererPicture, FailedAdjustmentKeepsTheUnitSquareInView)
{
    PlotRenderer plot;
    // Empty adjusted points and parameters stand for an adjustment that failed.
    plot.SetData(Line, {999, 999, 1001, 1001, 1000, 1000.5}, {}, {}, kClient);
    // The points alone begin at 999, so a minimum below -1 shows that the extent was stretched to
    // take in the square around the origin.
    EXPECT_LT(plot.XMin(), -1.0);
    EXPECT_LT(plot.YMin(), -1.0);
    EXPECT_GT(plot.XMax(), 1001.0);
    EXPECT_TRUE(kClient.contains(plot.WorldToClient(0, 0)));
    EXPECT_TRUE(kClient.contains(plot.WorldToClient(-1, -1)));

    const QImage image = Render(plot);
    EXPECT_GT(Count(image, IsRed), 0);
    EXPECT_EQ(Count(image, IsBlue), 0);
    EXPECT_EQ(Count(image, IsInk), 0);
    // The points sit in the upper-right corner, away from the origin.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (IsRed(image.pixel(x, y))) {
                // An extent of some 1050 units in 300 pixels puts the points around (1000, 1000)
                // near pixel (342, 7).
                ASSERT_GT(x, 300);
                ASSERT_LT(y, 50);
            }
}

TEST(PlotRendererExtent, AddsFivePercentAroundAllPoints)
{
    PlotRenderer plot;
    // The extent joins both lists: x runs 0 ... 100 and y 10 ... 20. The five percent is the
    // total, half on each side, hence 2.5 for x and 0.25 for y.
    plot.SetData(Line, {0, 10, 100, 20}, {50, 15, 60, 16}, {0.1, 10}, kClient);
    EXPECT_DOUBLE_EQ(plot.XMin(), -2.5);
    EXPECT_DOUBLE_EQ(plot.XMax(), 102.5);
    EXPECT_DOUBLE_EQ(plot.YMin(), 9.75);
    EXPECT_DOUBLE_EQ(plot.YMax(), 20.25);
}

TEST(PlotRendererExtent, FitsTheLimitingDimensionAndCentres)
{
    // Divided by 1.05 so that the widened extent is exactly 10 units. The height then allows 300 /
    // 10 = 30 pixels a unit and the width 40, and the smaller one wins.
    const double span = 10.0 / 1.05;
    PlotRenderer plot;
    plot.SetData(Circle, {0, 0, span, span}, {0, 0, span, span}, {1, 1, 1}, kClient);
    ASSERT_NEAR(plot.XMax() - plot.XMin(), 10.0, 1e-12);
    EXPECT_NEAR(plot.Scale(), 30.0, 1e-9);
    EXPECT_EQ(plot.WorldToClient((plot.XMin() + plot.XMax()) / 2, (plot.YMin() + plot.YMax()) / 2),
              QPoint(200, 150));

    // A tall extent is limited by the width instead.
    plot.SetData(Circle, {0, 0, 1, 20}, {0, 0, 1, 20}, {1, 1, 1}, Around(QRect(0, 0, 300, 300)));
    // y covers 20 * 1.05 = 21 units against 1.05 for x, so the scale is 300 / 21, about 14.29.
    EXPECT_DOUBLE_EQ(plot.Scale(), 300.0 / (plot.YMax() - plot.YMin()));
}

TEST(PlotRendererExtent, WidensCoincidentPointsToAUnitSquare)
{
    PlotRenderer plot;
    // Without a size in either direction five percent would still be nothing. The extent becomes
    // half a unit each way around the point, with no further margin.
    plot.SetData(Circle, {7, -3, 7, -3}, {7, -3, 7, -3}, {}, kClient);
    EXPECT_DOUBLE_EQ(plot.XMin(), 6.5);
    EXPECT_DOUBLE_EQ(plot.XMax(), 7.5);
    EXPECT_DOUBLE_EQ(plot.YMin(), -3.5);
    EXPECT_DOUBLE_EQ(plot.YMax(), -2.5);
    EXPECT_DOUBLE_EQ(plot.Scale(), 300.0);
    EXPECT_EQ(plot.WorldToClient(7, -3), QPoint(200, 150));
}

TEST(PlotRendererExtent, KeepsAZeroWidthExtentThatStillHasAHeight)
{
    PlotRenderer plot;
    // The unit square is for extents with neither width nor height. Here y spans 0 ... 1, so x
    // stays at exactly 2 and the height alone sets the scale.
    plot.SetData(Line, {2, 0, 2, 1}, {2, 0, 2, 1}, {}, kClient);
    EXPECT_DOUBLE_EQ(plot.XMin(), 2.0);
    EXPECT_DOUBLE_EQ(plot.Scale(), 300.0 / 1.05);
}

TEST(PlotRendererExtent, IgnoresValuesThatAreNotFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PlotRenderer plot;
    // Each coordinate is judged by itself: the y = 1 beside the NaN still counts and gives the
    // extent a height. If whole points were dropped, only (3, 4) would remain and XMin would be
    // widened to 2.5.
    plot.SetData(Line, {nan, 1, 3, inf, 3, 4}, {3, 4, -inf, 1}, {1, 0}, kClient);
    EXPECT_DOUBLE_EQ(plot.XMin(), 3.0);
    EXPECT_DOUBLE_EQ(plot.XMax(), 3.0);
    EXPECT_TRUE(std::isfinite(plot.Scale()));
    const QImage image = Render(plot);
    // The adjusted point (3, 4) is finite and must still be drawn although its neighbour is not.
    EXPECT_GT(Count(image, IsBlue), 0);
}

TEST(PlotRendererExtent, ResizeKeepsTheExtentAndRecentres)
{
    PlotRenderer plot;
    plot.SetData(Line, {0, 0, 10, 10}, {0, 0, 10, 10}, {1, 0}, kClient);
    const double xMin = plot.XMin();
    // The width now limits the scale: 200 / 10.5 instead of 300 / 10.5. The centre of the extent,
    // (5, 5), moves to the middle of the new area.
    plot.Resize(Around(QRect(0, 0, 200, 300)));
    EXPECT_EQ(plot.XMin(), xMin);
    EXPECT_DOUBLE_EQ(plot.Scale(), 200.0 / 10.5);
    EXPECT_EQ(plot.WorldToClient(5, 5), QPoint(100, 150));
}

// A world position and the pixel it must land on.
struct MappingCase {
    const char* name;
    double x;
    double y;
    QPoint expected;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class PlotRendererWorldToClient : public ::testing::TestWithParam<MappingCase> {};

// After Reset on 400 x 300 the scale is 150 and the world origin is the
// client centre; offsets truncate toward zero, not down.
TEST_P(PlotRendererWorldToClient, TruncatesTowardZero)
{
    PlotRenderer plot;
    plot.Reset(kClient);
    // The pixels in the table are worked out for this scale, so any other value ends the test
    // here.
    ASSERT_EQ(plot.Scale(), 150.0);
    EXPECT_EQ(plot.WorldToClient(GetParam().x, GetParam().y), GetParam().expected);
}

// 0.004 units are 0.6 pixels and truncate to no offset at all, where rounding down would move the
// negative one to 199. 0.01 units are 1.5 pixels and give an offset of 1. Far positions are held
// at 2^30 pixels from the centre, so that the conversion to int cannot overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotRendererWorldToClient,
    ::testing::Values(MappingCase{"Origin", 0, 0, {200, 150}},
                      MappingCase{"SmallNegativeX", -0.004, 0.004, {200, 150}},
                      MappingCase{"SmallPositiveX", 0.004, -0.004, {200, 150}},
                      MappingCase{"HalfPixelsLeftUp", -0.01, 0.01, {199, 149}},
                      MappingCase{"HalfPixelsRightDown", 0.01, -0.01, {201, 151}},
                      MappingCase{"UpperRight", 1, 1, {350, 0}},
                      MappingCase{"LowerLeft", -1, -1, {50, 300}},
                      MappingCase{"FarAwayStaysAnInt", 1e300, -1e300, {200 + (1 << 30), 150 + (1 << 30)}}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

struct ClickCase {
    const char* name;
    QPoint pixel;
    double x;
    double y;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class PlotRendererClientToWorld : public ::testing::TestWithParam<ClickCase> {};

TEST_P(PlotRendererClientToWorld, MapsAPixelBackToTheWorld)
{
    PlotRenderer plot;
    plot.Reset(kClient);
    const QPointF world = plot.ClientToWorld(GetParam().pixel);
    EXPECT_DOUBLE_EQ(world.x(), GetParam().x);
    EXPECT_DOUBLE_EQ(world.y(), GetParam().y);
}

// World y grows upward and pixel y downward, which is why one pixel down and to the right gives a
// positive x and a negative y.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotRendererClientToWorld,
    ::testing::Values(ClickCase{"Centre", {200, 150}, 0, 0},
                      ClickCase{"Right", {350, 150}, 1, 0},
                      ClickCase{"Top", {200, 0}, 0, 1},
                      ClickCase{"LowerLeft", {50, 300}, -1, -1},
                      ClickCase{"OnePixel", {201, 151}, 1.0 / 150, -1.0 / 150}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

TEST(PlotRendererClientToWorldAfterData, CentreGivesTheCentreOfTheExtent)
{
    PlotRenderer plot;
    // Odd sizes show how the centre pixel is found: 259 / 2 and 245 / 2 truncate to 129 and 122,
    // and that pixel must map to the centre of the extent without a half-pixel shift.
    plot.SetData(Circle, {3, 7, 10, 9}, {3, 7, 10, 9}, {1, 1, 1}, Around(QRect(0, 0, 259, 245)));
    const QPointF world = plot.ClientToWorld(QPoint(129, 122));
    EXPECT_DOUBLE_EQ(world.x(), (plot.XMin() + plot.XMax()) / 2);
    EXPECT_DOUBLE_EQ(world.y(), (plot.YMin() + plot.YMax()) / 2);
}

TEST(PlotRendererClientToWorldAfterData, AnAreaWithoutSizeGivesTheCentre)
{
    PlotRenderer plot;
    // A default QRect has no width or height, so there is no usable scale to divide by. The
    // mapping must fall back to the centre, here the origin.
    plot.Reset(QRect());
    const QPointF world = plot.ClientToWorld(QPoint(10, 10));
    EXPECT_EQ(world, QPointF(0, 0));
}

TEST(PlotRendererPicture, DrawsNoMarksForAnIncompletePair)
{
    PlotRenderer plot;
    // Both lists have an odd length. No dots may appear at all, not even for the complete pairs in
    // front of the incomplete one.
    plot.SetData(Line, {1, 1, 2}, {1, 1, 2, 2, 3}, {1, 0}, kClient);
    const QImage image = Render(plot);
    EXPECT_EQ(Count(image, IsRed), 0);
    EXPECT_EQ(Count(image, IsBlue), 0);
    EXPECT_GT(Count(image, IsInk), 0) << "the figure is still drawn";
}

TEST(PlotRendererPicture, DrawsNoFigureForAnUnknownFigureValue)
{
    // The parameters would suit a circle, so the missing ink is due to the figure value alone. The
    // dots must still appear.
    const QImage image = Render(Fitted(FitShape(3), {0, 0, 1}));
    EXPECT_EQ(Count(image, IsInk), 0);
    EXPECT_GT(Count(image, IsRed) + Count(image, IsBlue), 0);
}

TEST(PlotRendererPicture, DrawsEachPointAsADotAboutFourPixelsAcross)
{
    PlotRenderer plot;
    plot.SetData(Line, {0.5, 0.5}, {}, {}, kClient);
    const QImage image = Render(plot);
    const QPoint at = plot.WorldToClient(0.5, 0.5);
    EXPECT_TRUE(IsRed(image.pixel(at)));
    EXPECT_TRUE(IsRed(image.pixel(at + QPoint(1, 0))));
    // A disc four pixels across covers about 12.6 pixels. The bounds leave room for the rim, where
    // blending decides whether a pixel still passes as red.
    const int red = Count(image, IsRed);
    EXPECT_GE(red, 10);
    EXPECT_LE(red, 20);
}

// Many points are drawn pixel by pixel on several threads, few point by
// point: a crowd must look exactly like one of its points per pixel.
TEST(PlotRendererPicture, ACrowdOfPointsLooksLikeOnePointPerPixel)
{
    // A wavy closed curve: neighbouring points lie so close together that many share a pixel.
    std::vector<double> crowd;
    for (int i = 0; i < 100000; ++i) {
        const double t = i * (2 * kPi / 100000);
        crowd.push_back(40 * std::cos(t) + 0.3 * std::sin(7 * t));
        crowd.push_back(20 * std::sin(t) + 90);
    }
    PlotRenderer all;
    all.SetData(Ellipse, crowd, {}, {}, kClient);

    // The first point of each pixel, and the ones that set the extent.
    std::vector<bool> taken(std::size_t(kClient.width() + 10) * std::size_t(kClient.height() + 10));
    std::vector<double> few;
    // Indices of the points with the smallest x, largest x, smallest y and largest y, in that
    // order.
    std::size_t extremes[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < crowd.size() / 2; ++i) {
        const double x = crowd[2 * i];
        const double y = crowd[2 * i + 1];
        extremes[0] = x < crowd[2 * extremes[0]] ? i : extremes[0];
        extremes[1] = x > crowd[2 * extremes[1]] ? i : extremes[1];
        extremes[2] = y < crowd[2 * extremes[2] + 1] ? i : extremes[2];
        extremes[3] = y > crowd[2 * extremes[3] + 1] ? i : extremes[3];
        // The shift by 5, with 10 spare columns and rows in the table, keeps the index valid for
        // points mapped slightly outside the area.
        const QPoint at = all.WorldToClient(x, y) + QPoint(5, 5);
        // vector<bool> packs its bits, so this is a proxy object; assigning to it below writes the
        // bit in the table.
        std::vector<bool>::reference seen = taken[std::size_t(at.y()) * std::size_t(kClient.width() + 10) + std::size_t(at.x())];
        if (seen)
            continue;
        seen = true;
        few.insert(few.end(), {x, y});
    }
    // These points fix the extent. Were one missing, the thinned plot would be scaled differently
    // and no pixel could be compared. Repeating one that was already kept does no harm to the
    // picture.
    for (const std::size_t i : extremes)
        few.insert(few.end(), {crowd[2 * i], crowd[2 * i + 1]});
    // The comparison says something only if the thinned list is clearly shorter than the 100,000
    // points of the crowd.
    ASSERT_LT(few.size() / 2, 60000u);
    PlotRenderer one;
    one.SetData(Ellipse, few, {}, {}, kClient);
    // Exact equality is intended: the slightest difference in the extent could move points to
    // other pixels.
    ASSERT_EQ(one.XMin(), all.XMin());
    ASSERT_EQ(one.YMax(), all.YMax());

    const QImage expected = Render(one);
    // Keeps two empty pictures from passing as equal.
    EXPECT_GT(Count(expected, IsRed), 500);
    EXPECT_TRUE(Render(all) == expected);
}

TEST(PlotRendererPicture, LayersAdjustedPointsOverTheFigureAndTheInput)
{
    // The line y = x runs through both points; the adjusted points sit on
    // the provisional ones.
    const QImage image = Render(Fitted(Line, {1, 0}, {-5, -5, 5, 5, 1, 1}));
    // Built from the same input as the rendered plot, only to ask where the world point (1, 1)
    // lies.
    PlotRenderer plot = Fitted(Line, {1, 0}, {-5, -5, 5, 5, 1, 1});
    EXPECT_TRUE(IsBlue(image.pixel(plot.WorldToClient(1, 1))));
    // Every observed point has an adjusted one exactly on top, so no red may show through.
    EXPECT_EQ(Count(image, IsRed), 0);
}

TEST(PlotRendererPicture, DrawsTheLineAcrossTheWidenedExtentOnly)
{
    // A tall extent: x from -1.05 to 1.05 maps to 200 -/+ 30 pixels.
    const std::vector<double> points{-1, -5, 1, 5};
    PlotRenderer plot;
    plot.SetData(Line, points, points, {0.5, 1}, kClient);
    const QImage image = Render(plot);
    // The line y = 0.5 x + 1 is evaluated at the edges of the extent, -1.05 and 1.05, not at the
    // outermost points. Its ends are therefore at y = 0.475 and y = 1.525.
    const QPoint left = plot.WorldToClient(plot.XMin(), 0.5 * plot.XMin() + 1);
    const QPoint right = plot.WorldToClient(plot.XMax(), 0.5 * plot.XMax() + 1);
    // Probes two pixels inside each end, where the stroke has its full strength.
    EXPECT_TRUE(Near(image, left + QPoint(2, 0), 1, IsInk));
    EXPECT_TRUE(Near(image, right - QPoint(2, 0), 1, IsInk));
    for (int y = 0; y < 300; ++y) {
        // Three pixels past either end must be free of ink at any height, although the view goes
        // on for well over 100 pixels there.
        ASSERT_FALSE(IsInk(image.pixel(left.x() - 3, y))) << "left of the extent, y " << y;
        ASSERT_FALSE(IsInk(image.pixel(right.x() + 3, y))) << "right of the extent, y " << y;
    }
}

TEST(PlotRendererPicture, DrawsACircleThroughItsRadius)
{
    PlotRenderer plot = Fitted(Circle, {1, 1, 3});
    const QImage image = Render(plot);
    // The four outermost points of the circle about (1, 1) with radius 3.
    const QPoint points[] = {plot.WorldToClient(4, 1), plot.WorldToClient(-2, 1),
                             plot.WorldToClient(1, 4), plot.WorldToClient(1, -2)};
    for (const QPoint& at : points)
        EXPECT_TRUE(Near(image, at, 2, IsInk)) << at.x() << ", " << at.y();
    // The radius is about 86 pixels, so a square reaching 20 pixels from the centre stays far
    // inside the outline.
    EXPECT_FALSE(Near(image, plot.WorldToClient(1, 1), 20, IsInk)) << "an outline, not filled";
}

// theta is in radians; firstAxisHorizontal says whether the longer axis then lies along x.
struct EllipseCase {
    const char* name;
    double theta;
    bool firstAxisHorizontal;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const EllipseCase& c, std::ostream* os) { *os << c.name; }

class PlotRendererEllipse : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(PlotRendererEllipse, TurnsTheFirstAxisCounterClockwise)
{
    // The parameters are the centre (0, 0), the semi-axes 4 and 1, and the angle. Because the axes
    // differ so much, ink four units from the centre can only come from the ends of the first one.
    PlotRenderer plot = Fitted(Ellipse, {0, 0, 4, 1, GetParam().theta});
    const QImage image = Render(plot);
    const QPoint alongX[] = {plot.WorldToClient(4, 0), plot.WorldToClient(-4, 0)};
    const QPoint alongY[] = {plot.WorldToClient(0, 4), plot.WorldToClient(0, -4)};
    for (const QPoint& at : alongX)
        EXPECT_EQ(Near(image, at, 2, IsInk), GetParam().firstAxisHorizontal) << at.x() << ", " << at.y();
    for (const QPoint& at : alongY)
        EXPECT_EQ(Near(image, at, 2, IsInk), !GetParam().firstAxisHorizontal) << at.x() << ", " << at.y();
}

// Half a turn maps an ellipse onto itself, so it must look like no turn at all.
INSTANTIATE_TEST_SUITE_P(Cases, PlotRendererEllipse,
                         ::testing::Values(EllipseCase{"Zero", 0.0, true},
                                           EllipseCase{"QuarterTurn", kPi / 2, false},
                                           EllipseCase{"HalfTurn", kPi, true}),
                         [](const ::testing::TestParamInfo<EllipseCase>& info) {
                             return info.param.name;
                         });

TEST(PlotRendererEllipseDirection, AnEighthTurnPointsTheFirstAxisUpRight)
{
    PlotRenderer plot = Fitted(Ellipse, {0, 0, 4, 1, kPi / 4});
    const QImage image = Render(plot);
    // Each coordinate of the axis end is 4 / sqrt(2), about 2.83. Ink at (-d, d) instead would
    // mean that the angle turns clockwise.
    const double d = 4 / std::sqrt(2.0);
    EXPECT_TRUE(Near(image, plot.WorldToClient(d, d), 2, IsInk));
    EXPECT_FALSE(Near(image, plot.WorldToClient(-d, d), 2, IsInk));
}

TEST(PlotRendererPicture, StaysInsideTheClientRectangle)
{
    // Leaves two pixels of the image free on every side. Together with the green base, any paint
    // outside the client rectangle shows up.
    const QRect inner(2, 2, 396, 296);
    PlotRenderer plot;
    // The gradient of 1000 makes the line nearly vertical, so it leaves the view at top and bottom
    // and has to be clipped.
    plot.SetData(Line, {-1, -5, 1, 5, 400, 0}, {-1, -5, 1, 5, 400, 0}, {1000, 0}, inner);
    const QImage image = Render(plot, inner, Qt::green);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (!inner.contains(x, y)) {
                ASSERT_EQ(image.pixel(x, y), QColor(Qt::green).rgb()) << x << ", " << y;
            }
    // The frame follows the rectangle.
    const QRect data = PlotRenderer::DataArea(inner);
    // The frame's line runs one pixel outside the data area, here probed halfway down the left
    // side.
    EXPECT_EQ(image.pixel(data.left() - 1, data.center().y()), qRgb(90, 95, 115));
}

TEST(PlotRendererPicture, DrawsAHugeCircleAsItsVisibleArc)
{
    // A radius a billion times the view: only a nearly straight arc shows.
    PlotRenderer plot = Fitted(Circle, {0, -1e9 + 3, 1e9});
    // The top of the circle lies at -1e9 + 3 + 1e9 = 3. Its radius is some 2.9e10 pixels, more
    // than a 32-bit int can hold.
    const QImage image = Render(plot);
    EXPECT_TRUE(Near(image, plot.WorldToClient(0, 3), 2, IsInk));
}

// ---- Zooming, panning and highlighting

struct ZoomCase {
    const char* name;
    QPoint pointer;
    double factor;
};

void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class PlotRendererZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(PlotRendererZoom, KeepsTheWorldPointUnderThePointer)
{
    const ZoomCase& c = GetParam();
    PlotRenderer plot = Fitted(Circle, {0, 0, 4});
    const double fittedScale = plot.Scale();
    // Has to be read before the zoom; the same pixel is mapped again afterwards.
    const QPointF before = plot.ClientToWorld(c.pointer);

    plot.ZoomAt(c.pointer, c.factor);
    EXPECT_FALSE(plot.IsFitted());
    // ViewScale follows the zoom while Scale keeps describing the fitted view.
    EXPECT_DOUBLE_EQ(plot.ViewScale(), fittedScale * c.factor);
    const QPointF after = plot.ClientToWorld(c.pointer);
    EXPECT_NEAR(after.x(), before.x(), 1e-12);
    EXPECT_NEAR(after.y(), before.y(), 1e-12);
    // The scale rule and the extent stay what they were.
    EXPECT_EQ(plot.Scale(), fittedScale);
}

// Off-centre pointers matter most: a zoom about the view's centre would pass the first case but
// move the world under the pointer in the others.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotRendererZoom,
    ::testing::Values(ZoomCase{"InAtTheCentre", QPoint(200, 150), 1.25},
                      ZoomCase{"InAtACorner", QPoint(3, 297), 4.0},
                      ZoomCase{"OutOffCentre", QPoint(350, 20), 0.5},
                      ZoomCase{"ManyNotchesIn", QPoint(120, 80), 1000.0}),
    [](const ::testing::TestParamInfo<ZoomCase>& info) { return info.param.name; });

TEST(PlotRendererView, PanMovesThePictureByThePixelsDragged)
{
    PlotRenderer plot = Fitted(Line, {1, 0});
    const QPoint at = plot.WorldToClient(2, 3);
    // Pixel y grows downward, so -12 drags the picture up.
    plot.Pan(QPoint(30, -12));
    EXPECT_EQ(plot.WorldToClient(2, 3), at + QPoint(30, -12));
    EXPECT_FALSE(plot.IsFitted());
    // A zero drag is no pan.
    PlotRenderer still = Fitted(Line, {1, 0});
    still.Pan(QPoint());
    EXPECT_TRUE(still.IsFitted());
}

TEST(PlotRendererView, AZoomedViewStaysThroughNewDataUntilZoomToFit)
{
    PlotRenderer plot = Fitted(Circle, {0, 0, 4});
    plot.ZoomAt(QPoint(100, 100), 3.0);
    // The position and scale are recorded after the zoom, as the state that new data must leave
    // alone.
    const QPoint at = plot.WorldToClient(1, 1);
    const double scale = plot.ViewScale();

    // A point added far away changes the extent but not what is in view.
    plot.SetData(Circle, {-5, -5, 5, 5, 50, 50}, {-5, -5, 5, 5, 50, 50}, {0, 0, 4}, kClient);
    EXPECT_EQ(plot.WorldToClient(1, 1), at);
    EXPECT_EQ(plot.ViewScale(), scale);
    EXPECT_GT(plot.XMax(), 50);

    // Afterwards the plot must equal one that was never zoomed and got the same data, down to the
    // last bit, hence the exact comparisons.
    plot.ZoomToFit();
    PlotRenderer fresh;
    fresh.SetData(Circle, {-5, -5, 5, 5, 50, 50}, {-5, -5, 5, 5, 50, 50}, {0, 0, 4}, kClient);
    EXPECT_TRUE(plot.IsFitted());
    EXPECT_EQ(plot.ViewScale(), fresh.Scale());
    EXPECT_EQ(plot.WorldToClient(1, 1), fresh.WorldToClient(1, 1));
    EXPECT_EQ(plot.ClientToWorld(QPoint(7, 9)), fresh.ClientToWorld(QPoint(7, 9)));
}

TEST(PlotRendererView, ZoomStaysWithinALimitedRangeAndFinite)
{
    PlotRenderer plot = Fitted(Circle, {0, 0, 4});
    const double fitted = plot.Scale();
    // Unlimited, a hundred such steps would multiply the scale by 1e600 and overflow a double.
    for (int i = 0; i < 100; ++i)
        plot.ZoomAt(QPoint(10, 10), 1e6);
    EXPECT_TRUE(std::isfinite(plot.ViewScale()));
    // The view scale is held between 1e-3 and 1e9 times the fitted scale; the tiny factors allow
    // for rounding.
    EXPECT_LE(plot.ViewScale(), fitted * 1e9 * (1 + 1e-12));
    for (int i = 0; i < 100; ++i)
        plot.ZoomAt(QPoint(10, 10), 1e-6);
    EXPECT_GE(plot.ViewScale(), fitted * 1e-3 * (1 - 1e-12));
    EXPECT_TRUE(std::isfinite(plot.CentreX()) && std::isfinite(plot.CentreY()));
    // Nonsense factors change nothing.
    const double scale = plot.ViewScale();
    // Zero, a negative number, infinity and NaN must be ignored, not clamped to a limit.
    for (const double bad : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")})
        plot.ZoomAt(QPoint(10, 10), bad);
    EXPECT_EQ(plot.ViewScale(), scale);
}

TEST(PlotRendererView, AFittedLineStillCrossesTheViewWhenPannedBeyondTheExtent)
{
    PlotRenderer plot = Fitted(Line, {0, 0});
    // Far to the right of the extent, the horizontal line y = 0 must still
    // run through the whole view.
    plot.Pan(QPoint(-4000, 0));
    // 4000 pixels are about 140 units here, so the points at -5 and 5 are far out of sight and
    // only the line can leave ink.
    const QImage image = Render(plot);
    const int y = plot.WorldToClient(0, 0).y();
    EXPECT_TRUE(Near(image, QPoint(5, y), 1, IsInk));
    EXPECT_TRUE(Near(image, QPoint(395, y), 1, IsInk));
}

TEST(PlotRendererView, RingsTheHighlightedPointsUntilNewData)
{
    // The green range sets orange apart from the observed points, which IsRed accepts only with
    // green below 80.
    const auto isOrange = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 90 && qGreen(p) < 190 && qBlue(p) < 80; };
    PlotRenderer plot;
    const std::vector<double> points = {-4, -4, 0, 3, 4, 4};
    plot.SetData(Line, points, {}, {}, kClient);
    EXPECT_EQ(Count(Render(plot), isOrange), 0);

    // Indices count points, not coordinates: 1 is the point (0, 3).
    plot.SetHighlighted({1, 99});  // an index past the points is ignored
    const QImage image = Render(plot);
    const QPoint ringed = plot.WorldToClient(0, 3);
    // The ring passes six pixels from the point, well clear of the dot inside it.
    EXPECT_TRUE(Near(image, ringed + QPoint(6, 0), 1, isOrange));
    EXPECT_FALSE(Near(image, plot.WorldToClient(-4, -4) + QPoint(6, 0), 2, isOrange));
    // The point itself stays visible inside its ring.
    EXPECT_TRUE(Near(image, ringed, 1, IsRed));

    // The very same points are set again, which shows that the call itself clears the highlights,
    // not a change in the data.
    plot.SetData(Line, points, {}, {}, kClient);
    EXPECT_TRUE(plot.Highlighted().empty());
    EXPECT_EQ(Count(Render(plot), isOrange), 0);
}

TEST(PlotRendererView, MarksTheFlaggedPointsUntilNewData)
{
    // Red and blue are both high, so neither IsRed nor IsBlue would accept such a pixel.
    const auto isMagenta = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) > 200; };
    PlotRenderer plot;
    const std::vector<double> points = {-4, -4, 0, 3, 4, 4};
    plot.SetData(Line, points, points, {0.5, 1}, kClient);
    EXPECT_EQ(Count(Render(plot), isMagenta), 0);

    plot.SetFlagged({1, 99});  // an index past the points is ignored
    const QImage image = Render(plot);
    const QPoint flagged = plot.WorldToClient(0, 3);
    // Larger than a dot: magenta some pixels off the point itself.
    EXPECT_TRUE(Near(image, flagged, 1, isMagenta));
    // Radius 0 asks for this very pixel, three to the right of the centre and thus beyond the edge
    // of an ordinary dot.
    EXPECT_TRUE(Near(image, flagged + QPoint(3, 0), 0, isMagenta));
    EXPECT_FALSE(Near(image, plot.WorldToClient(-4, -4), 3, isMagenta));
    // An ordinary dot colours at most 20 pixels, so 30 also proves the larger size.
    EXPECT_GE(Count(image, isMagenta), 30);

    plot.SetData(Line, points, points, {0.5, 1}, kClient);
    EXPECT_TRUE(plot.Flagged().empty());
    EXPECT_EQ(Count(Render(plot), isMagenta), 0);
}

TEST(PlotRendererView, MarksTheRejectedPointsWithAGreyCrossAndNamesThem)
{
    const auto isGrey = [](QRgb p) {
        return qRed(p) > 90 && qRed(p) < 130 && qGreen(p) > 90 && qGreen(p) < 130 && qBlue(p) > 90 && qBlue(p) < 130;
    };
    PlotRenderer plot;
    const std::vector<double> points = {-4, -4, 0, 3, 4, 4};
    plot.SetData(Line, points, points, {0.5, 1}, kClient);
    // The black line's antialiased edges can contain the same grey, so the cross is measured as an
    // increase over this count.
    const int before = Count(Render(plot), isGrey);

    plot.SetRejected({1, 99});  // an index past the points is ignored
    const QImage image = Render(plot);
    const QPoint rejected = plot.WorldToClient(0, 3);
    // A cross: grey along both diagonals, not beside the point.
    EXPECT_TRUE(Near(image, rejected + QPoint(4, 4), 1, isGrey));
    EXPECT_TRUE(Near(image, rejected + QPoint(-4, 4), 1, isGrey));
    // Rules out a filled disc or an upright cross, either of which could reach this pixel.
    EXPECT_FALSE(Near(image, rejected + QPoint(5, 0), 0, isGrey));
    EXPECT_FALSE(Near(image, plot.WorldToClient(-4, -4) + QPoint(4, 4), 1, isGrey));
    EXPECT_GE(Count(image, isGrey), before + 20);
    const std::vector<QString> texts = plot.LegendTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Rejected points")), texts.end());

    plot.SetData(Line, points, points, {0.5, 1}, kClient);
    EXPECT_TRUE(plot.Rejected().empty());
    const std::vector<QString> after = plot.LegendTexts();
    EXPECT_EQ(std::find(after.begin(), after.end(), QStringLiteral("Rejected points")), after.end());
}

} // namespace

namespace {

// ---- The frame, the legend and the residual vectors

// A tank of radius 12.5 at survey coordinates, its points 3 mm off.
std::vector<double> TankPoints(double offset)
{
    // Coordinates alternate x, y for 24 points, 15 degrees apart.
    std::vector<double> points;
    for (int k = 0; k < 24; ++k) {
        const double phi = k * kPi / 12;
        // k % 3 - 1 cycles through -1, 0 and 1. With an offset of 0.003 the radii are 12.497, 12.5
        // and 12.503; with 0 each point lies on the circle.
        const double r = 12.5 + offset * ((k % 3) - 1);
        points.insert(points.end(), {412345.678 + r * std::cos(phi), 5712345.01 + r * std::sin(phi)});
    }
    return points;
}

TEST(PlotRendererFrame, TickLabelsFitWithoutOverlapAtTypicalSizes)
{
    const std::vector<double> observed = TankPoints(0.003);
    const std::vector<double> adjusted = TankPoints(0.0);
    // The narrow, tall size leaves the least room for the long labels along x, and the zoom asks
    // for more decimals and thus longer texts.
    for (const QSize size : {QSize(400, 300), QSize(640, 480), QSize(1024, 768), QSize(1600, 1000), QSize(300, 700)}) {
        for (const double zoom : {1.0, 37.0}) {
            const QRect client(QPoint(0, 0), size);
            PlotRenderer plot;
            plot.SetData(Circle, observed, adjusted, {412345.678, 5712345.01, 12.5}, client);
            if (zoom != 1.0)
                plot.ZoomAt(QPoint(size.width() / 3, size.height() / 3), zoom);
            const std::vector<PlotRenderer::TickLabel> labels = plot.TickLabels(client);
            int xCount = 0;
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const PlotRenderer::TickLabel& label = labels[i];
                // Labels of the x axis are counted; the remaining ones belong to the y axis.
                xCount += label.vertical ? 0 : 1;
                EXPECT_TRUE(QRectF(client).contains(label.rect)) << size.width() << " " << label.text.toStdString();
                // Every digit printed: the label reads back as its value.
                EXPECT_NEAR(label.text.toDouble(), label.value, 1e-9 * std::fabs(label.value));
                // The whole part of an easting such as 412345 already has six digits, so a shorter
                // text would have lost some.
                EXPECT_GE(label.text.size(), 6) << "survey coordinates in full";
                // Compares each pair once, including labels of different axes, which could meet in
                // the lower-left corner.
                for (std::size_t k = i + 1; k < labels.size(); ++k)
                    EXPECT_FALSE(label.rect.intersects(labels[k].rect))
                        << size.width() << "x" << size.height() << ": " << label.text.toStdString() << " and "
                        << labels[k].text.toStdString();
            }
            // A scale can be read off an axis only with two labels or more.
            EXPECT_GE(xCount, 2) << size.width();
            EXPECT_GE(int(labels.size()) - xCount, 2) << size.width() << "x" << size.height() << " zoom " << zoom;
        }
    }
}

TEST(PlotRendererFrame, DrawsTheTickLabelsBesideTheirTicks)
{
    PlotRenderer plot;
    const QRect client(0, 0, 640, 480);
    // Extent and line are the same in x and y, so a tick value v can be looked up on both axes as
    // the point (v, v).
    plot.SetData(Line, {0, 0, 10, 10}, {0, 0, 10, 10}, {1, 0}, client);
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    plot.Paint(painter, client);
    // Painting has to be finished before parts of the image are copied and examined.
    painter.end();
    // The text is a dark, slightly bluish grey; white paper fails both conditions.
    const auto isText = [](QRgb p) { return qBlue(p) > qRed(p) + 3 && qRed(p) < 180; };
    const std::vector<PlotRenderer::TickLabel> labels = plot.TickLabels(client);
    ASSERT_FALSE(labels.empty());
    for (const PlotRenderer::TickLabel& label : labels) {
        EXPECT_GT(Count(image.copy(label.rect.toAlignedRect()), isText), 3) << label.text.toStdString();
        // The tick is where a point of that value is drawn.
        const QPoint at = plot.WorldToClient(label.value, label.value);
        // A label on the y axis is centred on its tick in height, one on the x axis in width.
        const double along = label.vertical ? label.rect.center().y() : label.rect.center().x();
        // Half a pixel is added because WorldToClient names a pixel by its corner, while the
        // rectangle's centre is measured in fractions.
        EXPECT_NEAR(along, label.vertical ? at.y() + 0.5 : at.x() + 0.5, 1.0) << label.text.toStdString();
    }
    // The axis titles.
    const QRect data = PlotRenderer::DataArea(client);
    // The strip starts 22 pixels below the data area to leave out the tick labels, and ends at the
    // image's last row, 479.
    EXPECT_GT(Count(image.copy(QRect(data.left(), data.bottom() + 22, data.width(), 479 - data.bottom() - 22)), isText), 5);
    EXPECT_GT(Count(image.copy(QRect(0, data.top(), 14, data.height())), isText), 5);
}

TEST(PlotRendererLegend, NamesWhatIsDrawnInACornerThatHidesTheLeast)
{
    const QRect client(0, 0, 640, 480);
    PlotRenderer plot;
    // Points crowd the upper right: the legend goes elsewhere.
    std::vector<double> points;
    for (int i = 0; i < 50; ++i)
        points.insert(points.end(), {8 + 0.04 * i, 8 + 0.03 * (i % 7)});
    // Two points near the origin stretch the extent, so the crowd is confined to the upper right
    // and other corners are left free.
    points.insert(points.end(), {0, 0, 1, 0.2});
    std::vector<double> adjusted = points;
    // Gives the first point a residual; without one there would be no vectors for the legend to
    // name.
    adjusted[1] += 0.01;
    plot.SetData(Line, points, adjusted, {0.9, 0.1}, client);
    plot.SetFlagged({3});
    plot.SetHighlighted({4, 5});
    const std::vector<QString> texts = plot.LegendTexts();
    // The flagged and the highlighted points add an entry each to those for the points, the line
    // and the residuals.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Observed points");
    EXPECT_EQ(texts[2], "Fitted line");
    EXPECT_TRUE(texts[3].startsWith(QStringLiteral("Residuals \u00d7 ")));
    const QRect legend = plot.LegendArea(client);
    const QRect data = PlotRenderer::DataArea(client);
    EXPECT_TRUE(data.contains(legend));
    // Covers the 50 crowded points; the two near the origin may be hidden.
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_FALSE(legend.contains(plot.WorldToClient(points[2 * i], points[2 * i + 1])));

    // Only what is there: no figure, nothing flagged or chosen.
    PlotRenderer bare;
    bare.SetData(Line, {1, 2, 3, 4}, {}, {}, client);
    EXPECT_EQ(bare.LegendTexts(), std::vector<QString>{"Observed points"});
    PlotRenderer none;
    none.Reset(client);
    // Without data there is nothing to name, and the legend's area must be empty as well, so no
    // bare box is drawn.
    EXPECT_TRUE(none.LegendTexts().empty());
    EXPECT_TRUE(none.LegendArea(client).isEmpty());
}

TEST(PlotRendererResiduals, DrawsEachVectorExaggeratedTowardItsAdjustedPoint)
{
    // Dark red and blue channels set the vectors apart from the dots, the grid and the black line.
    const auto isGreen = [](QRgb p) { return qGreen(p) > 120 && qRed(p) < 60 && qBlue(p) < 60; };
    // Residuals of 0.01 along y and 0.02 along x on a view some 10 wide.
    const std::vector<double> observed = {0, 0, 10, 10, 5, 2};
    // The first point moves by 0.01 in y, the second not at all and the third by 0.02 in x, which
    // makes 0.02 the longest residual.
    const std::vector<double> adjusted = {0, 0.01, 10, 10, 5.02, 2};
    PlotRenderer plot;
    plot.SetData(Line, observed, adjusted, {1, 0}, kClient);
    // A tenth of the smaller side of the fitted view over the longest
    // residual, rounded down to 1, 2 or 5 times a power of ten.
    const double view = 300.0 / plot.Scale();
    // The view is 10.5 units high, so 0.1 * 10.5 / 0.02 = 52.5 is wanted. The power of ten is 10,
    // and 52.5 reaches 5 * 10, which gives 50.
    const double wanted = 0.1 * view / 0.02;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    const double expected = wanted >= 5 * power ? 5 * power : wanted >= 2 * power ? 2 * power : power;
    EXPECT_DOUBLE_EQ(plot.ResidualScale(), expected);

    // A factor set by hand replaces the automatic 50.
    plot.SetResidualScale(250);
    EXPECT_EQ(plot.ResidualScale(), 250.0);
    const QImage image = Render(plot);
    // The vector of the third point ends 5 world units right of it.
    const QPoint start = plot.WorldToClient(5, 2);
    const QPoint end = plot.WorldToClient(5 + 0.02 * 250, 2);
    // Probes just short of the tip, and the next check four pixels past it, so the length is
    // confined from both sides.
    EXPECT_TRUE(Near(image, end - QPoint(2, -1), 1, isGreen));
    EXPECT_FALSE(Near(image, end + QPoint(4, 1), 2, isGreen));
    EXPECT_TRUE(Near(image, QPoint((start.x() + end.x()) / 2, start.y() + 1), 1, isGreen));
    // The first one points up.
    const QPoint first = plot.WorldToClient(0, 0.01 * 250);
    // The adjusted y is larger, so the vector rises 0.01 * 250 = 2.5 units; the probe sits two
    // pixels below its tip.
    EXPECT_TRUE(Near(image, first + QPoint(1, 2), 1, isGreen));

    // Vectors shorter than half a pixel are not drawn, nor with factor 0.
    plot.SetResidualScale(1);
    EXPECT_EQ(Count(Render(plot), isGreen), 0);
    plot.SetResidualScale(0);
    EXPECT_EQ(Count(Render(plot), isGreen), 0);
    // With factor 0 the residuals lose their legend entry too, leaving the two kinds of points and
    // the line.
    EXPECT_EQ(plot.LegendTexts().size(), 3u);
}

} // namespace
