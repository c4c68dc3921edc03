// The residual view's data: each point's angle around the centre or place
// along the line, its residual where the picture puts it, the ±3 s0 lines
// and the axis titles with the residual's unit.
#include <gtest/gtest.h>

#include <limits>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "engine/Fit.h"
#include "views/ResidualRenderer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const std::vector<double> kGgs = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};

// The angle of (x, y) seen from (xc, yc), in degrees counted from the x
// axis, from 0 up to 360, worked out here by quadrant.
double DegreesAround(double x, double y, double xc, double yc)
{
    const double degrees = std::atan2(y - yc, x - xc) * 180.0 / kPi;
    return degrees < 0 ? degrees + 360.0 : degrees;
}

TEST(ResidualRendererTest, CirclesAndEllipsesPlotEachPointAgainstItsAngleAroundTheCentre)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    for (const FitShape figure : {Circle, Ellipse}) {
        SCOPED_TRACE(int(figure));
        // The ellipse needs more points than the circle's six.
        std::vector<double> points = kGgs;
        if (figure == Ellipse)
            for (int i = 0; i < 12; ++i) {
                const double t = 2 * kPi * i / 12 + 0.1;
                points.insert(points.end(), {5 + 6 * std::cos(t) + 0.05 * (i % 2), 3 + 3 * std::sin(t)});
            }
        const FitResult fit = Fit(points, figure, 1, settings);
        ASSERT_TRUE(fit.Solved());
        const ResidualSeries series = MakeResidualSeries(figure, FitMethod::Orthogonal, points, fit.Solution(),
                                                         fit.SharedResiduals(), fit.StdDev(), {});
        ASSERT_EQ(series.along.size(), points.size() / 2);
        const double xc = fit.Solution()[0];
        const double yc = fit.Solution()[1];
        for (std::size_t i = 0; i < series.along.size(); ++i) {
            EXPECT_NEAR(series.along[i], DegreesAround(points[2 * i], points[2 * i + 1], xc, yc), 1e-9) << i;
            EXPECT_GE(series.along[i], 0.0);
            EXPECT_LT(series.along[i], 360.0);
        }
        EXPECT_EQ(series.alongLow, 0.0);
        EXPECT_EQ(series.alongHigh, 360.0);
        EXPECT_EQ(series.residuals->size(), series.along.size());
    }
    // The GGS points lie above the centre at (4.74, 2.98): (9, 5) at about
    // 25.4 degrees, (1, 7) at about 132.9.
    const FitResult fit = Fit(kGgs, Circle, 1, settings);
    const ResidualSeries series = MakeResidualSeries(Circle, FitMethod::Orthogonal, kGgs, fit.Solution(),
                                                     fit.SharedResiduals(), fit.StdDev(), {});
    EXPECT_NEAR(series.along[4], 25.4, 0.1);
    EXPECT_NEAR(series.along[0], 132.9, 0.1);
}

TEST(ResidualRendererTest, ALinePlotsEachPointAgainstItsPlaceAlongTheLine)
{
    const double m = 0.75;
    const double c = -2.0;
    const std::vector<double> points = {0, -2, 4, 1.5, 8, 3.5, -4, -5.2};
    const auto residuals = ShareValues(std::vector<double>{0.0, 0.5, -0.5, 0.2});
    const ResidualSeries series = MakeResidualSeries(Line, FitMethod::Condition, points, {m, c}, residuals, 0.3, {});
    ASSERT_EQ(series.along.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The foot of the point on the line, and its signed distance from
        // the line's point at x = 0, positive toward growing x.
        const double x = points[2 * i];
        const double y = points[2 * i + 1];
        const double footX = (x + m * (y - c)) / (1 + m * m);
        const double footY = m * footX + c;
        const double distance = std::copysign(std::hypot(footX, footY - c), footX);
        EXPECT_NEAR(series.along[i], distance, 1e-12) << i;
    }
    // The range holds every point, with a little room beyond the outermost.
    const double first = *std::min_element(series.along.begin(), series.along.end());
    const double last = *std::max_element(series.along.begin(), series.along.end());
    EXPECT_LT(series.alongLow, first);
    EXPECT_GT(series.alongHigh, last);
    EXPECT_NEAR(series.alongLow, first - 0.03 * (last - first), 1e-12);
    EXPECT_NEAR(series.alongHigh, last + 0.03 * (last - first), 1e-12);
    // Residuals that do not pair with the points give no series.
    EXPECT_TRUE(MakeResidualSeries(Line, FitMethod::Condition, points, {m, c},
                                   ShareValues(std::vector<double>{1.0}), 0.3, {})
                    .Empty());
}

// A line that runs north has no gradient: its bearing and a point on it
// place the points along it, as far apart as they lie.
TEST(ResidualRendererTest, ALineRunningNorthPlotsItsPointsByTheirNorthing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> points = {412345.678, 10, 412345.680, 20, 412345.676, 35, 412345.679, 60};
    const auto residuals = ShareValues(std::vector<double>{0.001, -0.002, 0.002, -0.001});
    const ResidualSeries series = MakeResidualSeries(Line, FitMethod::Orthogonal, points,
                                                     {nan, nan, 0.0, 412345.678, 31.25}, residuals, 0.002, {});
    ASSERT_EQ(series.along.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(series.along[i], points[2 * i + 1] - 31.25, 1e-9) << i;
    // And a line at any bearing: the distance from its point along it.
    const double b = 0.6;
    const ResidualSeries turned = MakeResidualSeries(Line, FitMethod::Orthogonal, {3, 4}, {nan, nan, b, 1, 1},
                                                     ShareValues(std::vector<double>{0.0}), 1, {});
    ASSERT_EQ(turned.along.size(), 1u);
    EXPECT_NEAR(turned.along[0], 2 * std::sin(b) + 3 * std::cos(b), 1e-12);
}

TEST(ResidualRendererTest, TheAxisTitleNamesTheResidualsUnitPerMethodAndFigure)
{
    EXPECT_TRUE(ResidualAxisTitle(Line, FitMethod::Condition).endsWith("(units)"));
    EXPECT_TRUE(ResidualAxisTitle(Circle, FitMethod::Condition).endsWith(QString::fromUtf8("(units²)")));
    EXPECT_TRUE(ResidualAxisTitle(Ellipse, FitMethod::Condition).endsWith(QString::fromUtf8("(units⁴)")));
    for (const FitShape figure : {Line, Circle, Ellipse})
        EXPECT_TRUE(ResidualAxisTitle(figure, FitMethod::Orthogonal).startsWith("Orthogonal distance"));
    EXPECT_TRUE(AlongAxisTitle(Circle).contains("degrees"));
    EXPECT_TRUE(AlongAxisTitle(Line).contains("along the line"));
}

// Each point's dot lies where Map puts it, the dashed lines at ±3 s0, and
// the flagged point is marked in magenta.
TEST(ResidualRendererTest, ThePictureDrawsEachResidualAndTheThreeSigmaLines)
{
    const std::vector<double> points = {10, 0, 0, 10, -10, 0, 0, -10};
    const auto residuals = ShareValues(std::vector<double>{0.2, -0.1, 0.05, -0.25});
    ResidualRenderer renderer;
    renderer.SetSeries(MakeResidualSeries(Circle, FitMethod::Orthogonal, points, {0, 0, 10}, residuals, 0.05, {3}));
    const QRect client(0, 0, 640, 400);
    QImage image(client.size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        renderer.Paint(painter, client);
    }
    const double angles[4] = {0, 90, 180, 270};
    for (int i = 0; i < 3; ++i) {
        const QPointF at = renderer.Map(client, angles[i], (*residuals)[std::size_t(i)]);
        const QRgb pixel = image.pixel(int(at.x()), int(at.y()));
        EXPECT_LT(qRed(pixel), 100) << i;
        EXPECT_GT(qBlue(pixel), qRed(pixel)) << i;
    }
    const QPointF flagged = renderer.Map(client, 270, -0.25);
    const QRgb magenta = image.pixel(int(flagged.x()) + 1, int(flagged.y()) + 1);
    EXPECT_GT(qRed(magenta), 200);
    EXPECT_GT(qBlue(magenta), 200);
    EXPECT_LT(qGreen(magenta), 80);

    // The dashed lines cross the view at ±0.15; some pixel along each row
    // has their orange.
    for (const double level : {0.15, -0.15}) {
        const int y = int(renderer.Map(client, 0, level).y());
        const QRect data = ResidualRenderer::DataArea(client);
        int orange = 0;
        for (int x = data.left() + 20; x < data.right() - 20; ++x) {
            const QRgb pixel = image.pixel(x, y);
            orange += qRed(pixel) > 150 && qGreen(pixel) > 60 && qGreen(pixel) < 130 && qBlue(pixel) < 60 ? 1 : 0;
        }
        EXPECT_GT(orange, 50) << level;
    }
    EXPECT_TRUE(renderer.Caption().contains("0.05"));
    EXPECT_TRUE(renderer.Caption().contains("a posteriori"));
}

} // namespace
