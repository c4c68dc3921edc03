/*
 * Drives a real plot widget through synthetic mouse and wheel events and compares what it signals,
 * shows and paints with the coordinate mapping its renderer reports. The fixture gives tests a
 * shown, emptied widget of known size, and most then call SetData so that an extent is fitted.
 * Signal spies are attached after SetData, so they count only what the simulated input causes.
 * Expected positions are usually read from the renderer instead of being written as numbers, which
 * ties the tests to the mapping and not to its margins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <vector>

#include "tests/views/ViewsTestSupport.h"
#include "views/PlotWnd.h"

namespace {

class PlotWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size is set before showing, and the pending events are processed before Reset, so
        // the widget has its final geometry when a test first asks for the data area.
        plot.resize(259, 245);
        plot.show();
        QApplication::processEvents();
        plot.Reset();
    }

    // The centre of the data area, inside the frame of axes.
    QPoint ClientCentre() const
    {
        // Uses left + width, the exclusive edge, because QRect::right() is one less: with left 0
        // and width 100 this gives x = 50, while left and right() would average to 49.
        const QRect r = PlotRenderer::DataArea(plot.contentsRect());
        return QPoint((r.left() + r.left() + r.width()) / 2, (r.top() + r.top() + r.height()) / 2);
    }

    PlotWnd plot;
};

TEST_F(PlotWndTest, ClickOnTheCentreBeforeAnyDataGivesTheOrigin)
{
    QSignalSpy adds(&plot, &PlotWnd::addObservationRequested);
    QTest::mouseClick(&plot, Qt::LeftButton, {}, ClientCentre());
    // An assertion that stops the test, since the lines below index the first recorded signal.
    ASSERT_EQ(adds.count(), 1);
    EXPECT_DOUBLE_EQ(adds[0][0].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(adds[0][1].toDouble(), 0.0);
}

// One mouse button with the number of add and remove signals a single click of it must raise.
struct ClickCase {
    const char* name;
    Qt::MouseButton button;
    int adds;
    int removes;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class PlotWndClick : public PlotWndTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(PlotWndClick, ReportsTheCentreOfTheExtent)
{
    // The first list is flat x, y pairs, here the points (10, 20) and (30, 25).
    plot.SetData(Circle, {10, 20, 30, 25}, {10, 20, 30, 25}, {20, 22, 10});
    QSignalSpy adds(&plot, &PlotWnd::addObservationRequested);
    QSignalSpy removes(&plot, &PlotWnd::removeObservationRequested);
    QTest::mouseClick(&plot, GetParam().button, {}, ClientCentre());
    EXPECT_EQ(adds.count(), GetParam().adds);
    EXPECT_EQ(removes.count(), GetParam().removes);
    const PlotRenderer& r = plot.Renderer();
    // The signal that did not fire has an empty spy, so at(0) is guarded; for the middle button
    // both are empty and only the counts are checked.
    for (const QSignalSpy* spy : {&adds, &removes})
        if (!spy->isEmpty()) {
            EXPECT_DOUBLE_EQ(spy->at(0).at(0).toDouble(), (r.XMin() + r.XMax()) / 2);
            EXPECT_DOUBLE_EQ(spy->at(0).at(1).toDouble(), (r.YMin() + r.YMax()) / 2);
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotWndClick,
                         ::testing::Values(ClickCase{"Left", Qt::LeftButton, 1, 0},
                                           ClickCase{"Right", Qt::RightButton, 0, 1},
                                           ClickCase{"Middle", Qt::MiddleButton, 0, 0}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) {
                             // Becomes part of the test's name, so each case needs a unique name
                             // made of letters, digits or underscores.
                             return info.param.name;
                         });

TEST_F(PlotWndTest, ClicksAwayFromTheCentreFollowTheScale)
{
    plot.SetData(Line, {0, 0, 10, 10}, {0, 0, 10, 10}, {1, 0});
    QSignalSpy adds(&plot, &PlotWnd::addObservationRequested);
    const double scale = plot.Renderer().Scale();
    QTest::mouseClick(&plot, Qt::LeftButton, {}, ClientCentre() + QPoint(20, -10));
    ASSERT_EQ(adds.count(), 1);
    // The points span 0 to 10 on both axes, so the centre is (5, 5). Client y grows downwards, so
    // the click 10 pixels above the centre adds 10 / scale to the world y.
    EXPECT_DOUBLE_EQ(adds[0][0].toDouble(), 5.0 + 20 / scale);
    EXPECT_DOUBLE_EQ(adds[0][1].toDouble(), 5.0 + 10 / scale);
}

TEST_F(PlotWndTest, RefitsTheExtentWhenResized)
{
    plot.SetData(Line, {0, 0, 10, 10}, {0, 0, 10, 10}, {1, 0});
    const double xMin = plot.Renderer().XMin();
    // Only the width grows. The left edge of the extent must stay as it was, while the client
    // rectangle and the place of (5, 5) follow the new size.
    plot.resize(500, 245);
    QApplication::processEvents();
    EXPECT_EQ(plot.Renderer().XMin(), xMin);
    EXPECT_EQ(plot.Renderer().ClientRect().right, plot.contentsRect().left() + plot.contentsRect().width());
    EXPECT_EQ(plot.Renderer().WorldToClient(5, 5), ClientCentre());
}

// The form answers a click by refilling the plot before the signal returns.
TEST_F(PlotWndTest, SurvivesBeingRefilledFromInsideTheClick)
{
    std::vector<double> points;
    QObject::connect(&plot, &PlotWnd::addObservationRequested, [&](double x, double y) {
        points.push_back(x);
        points.push_back(y);
        plot.SetData(Line, points, {}, {});
    });
    QTest::mouseClick(&plot, Qt::LeftButton, {}, ClientCentre());
    QTest::mouseClick(&plot, Qt::LeftButton, {}, ClientCentre() + QPoint(30, 30));
    // Two clicks of two coordinates each; the second click lands elsewhere, so it is mapped
    // through the extent fitted by the first refill.
    EXPECT_EQ(plot.Renderer().Provisional().size(), 4u);
    EXPECT_TRUE(plot.Renderer().HasPoints());
}

TEST_F(PlotWndTest, PaintsThePictureInsideItsFrame)
{
    plot.SetData(Line, {0, 0, 1, 1}, {}, {});
    const QImage image = plot.grab().toImage();
    const QPoint at = plot.Renderer().WorldToClient(1, 1);
    // The point is in widget coordinates and pixel() counts image pixels, so the two agree at a
    // device pixel ratio of 1.
    const QRgb pixel = image.pixel(at);
    EXPECT_GT(qRed(pixel), 200);
    EXPECT_LT(qGreen(pixel), 80);
    // The line x = 0, where the world's origin is.
    EXPECT_EQ(image.pixel(plot.Renderer().WorldToClient(0, -0.5)), qRgb(125, 135, 160));
}

// Sends one vertical wheel event synchronously, so the effect is visible on return. The angle is
// in eighths of a degree: 120 is the usual notch of 15 degrees, and positive values zoom in.
void Wheel(PlotWnd& plot, const QPoint& at, int eighths)
{
    QWheelEvent event(QPointF(at), QPointF(plot.mapToGlobal(at)), QPoint(), QPoint(0, eighths),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &event);
}

TEST_F(PlotWndTest, TheWheelZoomsAroundThePointerAndClicksFollowTheZoom)
{
    plot.SetData(Line, {0, 0, 10, 10}, {0, 0, 10, 10}, {1, 0});
    const QPoint pointer = ClientCentre() + QPoint(40, -25);
    // Taken before zooming, as the world point that must stay under the pointer.
    const QPointF under = plot.Renderer().ClientToWorld(pointer);
    const double fitted = plot.Renderer().Scale();
    QSignalSpy views(&plot, &PlotWnd::viewChanged);

    Wheel(plot, pointer, 240);  // two notches in
    EXPECT_DOUBLE_EQ(plot.Renderer().ViewScale(), fitted * 1.25 * 1.25);
    // Two notches in one event make one signal, not two.
    EXPECT_EQ(views.count(), 1);

    // A click where the pointer is still means the same world point.
    QSignalSpy adds(&plot, &PlotWnd::addObservationRequested);
    QTest::mouseClick(&plot, Qt::LeftButton, {}, pointer);
    ASSERT_EQ(adds.count(), 1);
    EXPECT_NEAR(adds[0][0].toDouble(), under.x(), 1e-12);
    EXPECT_NEAR(adds[0][1].toDouble(), under.y(), 1e-12);

    Wheel(plot, pointer, -120);
    EXPECT_DOUBLE_EQ(plot.Renderer().ViewScale(), fitted * 1.25);

    plot.ZoomToFit();
    EXPECT_TRUE(plot.Renderer().IsFitted());
    // One signal each for zooming in, zooming out and fitting.
    EXPECT_EQ(views.count(), 3);
    plot.ZoomToFit();  // already fitted: nothing changes
    EXPECT_EQ(views.count(), 3);
}

// A touchpad sends parts of a notch: each zooms by its share of a notch,
// so that half a notch twice is one notch, and the world point under the
// pointer stays there.
TEST_F(PlotWndTest, PartsOfANotchZoomByTheirShareOfIt)
{
    plot.SetData(Line, {0, 0, 10, 10}, {0, 0, 10, 10}, {1, 0});
    const QPoint pointer = ClientCentre() + QPoint(-30, 20);
    const double fitted = plot.Renderer().ViewScale();
    Wheel(plot, pointer, 120);
    const double notch = plot.Renderer().ViewScale() / fitted;
    // With a notch of 1.0 every expected factor below would be 1, and the loop would pass without
    // any zooming.
    ASSERT_GT(notch, 1.0);

    struct Step {
        int eighths;
        double factor;  // of the scale, from the full notch's
    };
    // Each factor is notch raised to eighths / 120. For a notch of 1.25, 60 gives about 1.118, 30
    // about 1.057 and -90 about 0.846. The steps build on one another, and together with the first
    // full notch they sum to zero.
    const Step steps[] = {
        {60, std::sqrt(notch)},
        {60, std::sqrt(notch)},
        {-60, 1 / std::sqrt(notch)},
        {30, std::sqrt(std::sqrt(notch))},
        {-90, 1 / (std::sqrt(notch) * std::sqrt(std::sqrt(notch)))},
        {-120, 1 / notch},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.eighths);
        // Measured afresh for each step, so the ratio shows that step's zoom alone.
        const double before = plot.Renderer().ViewScale();
        const QPointF under = plot.Renderer().ClientToWorld(pointer);
        Wheel(plot, pointer, step.eighths);
        EXPECT_NEAR(plot.Renderer().ViewScale() / before, step.factor, 1e-9);
        const QPointF after = plot.Renderer().ClientToWorld(pointer);
        EXPECT_NEAR(after.x(), under.x(), 1e-9);
        EXPECT_NEAR(after.y(), under.y(), 1e-9);
    }
}

TEST_F(PlotWndTest, DraggingWithTheMiddleButtonPansWithoutAddingOrRemoving)
{
    plot.SetData(Line, {0, 0, 10, 10}, {0, 0, 10, 10}, {1, 0});
    const QPoint at = plot.Renderer().WorldToClient(5, 5);
    QSignalSpy adds(&plot, &PlotWnd::addObservationRequested);
    QSignalSpy removes(&plot, &PlotWnd::removeObservationRequested);

    const QPoint from = ClientCentre();
    QTest::mousePress(&plot, Qt::MiddleButton, {}, from);
    // A move is not caused by a button, hence NoButton first; the middle button is given as held
    // in the second argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(25, 10)), QPointF(plot.mapToGlobal(from + QPoint(25, 10))),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
    QTest::mouseRelease(&plot, Qt::MiddleButton, {}, from + QPoint(25, 10));

    // The picture moves by exactly the pixels dragged, so the world point goes along with the
    // pointer.
    EXPECT_EQ(plot.Renderer().WorldToClient(5, 5), at + QPoint(25, 10));
    EXPECT_EQ(adds.count(), 0);
    EXPECT_EQ(removes.count(), 0);

    // Once released, moving no longer pans.
    QMouseEvent after(QEvent::MouseMove, QPointF(from), QPointF(plot.mapToGlobal(from)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    // Goes back to where the drag began, which would undo the shift if panning were still active.
    QApplication::sendEvent(&plot, &after);
    EXPECT_EQ(plot.Renderer().WorldToClient(5, 5), at + QPoint(25, 10));
}

TEST_F(PlotWndTest, TellsWhereThePointerIsInTheWorldAndWhenItLeaves)
{
    plot.SetData(Line, {0, 0, 10, 10}, {0, 0, 10, 10}, {1, 0});
    QSignalSpy moves(&plot, &PlotWnd::pointerMoved);
    QSignalSpy leaves(&plot, &PlotWnd::pointerLeft);
    const QPoint at = ClientCentre() + QPoint(-30, 12);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(plot.mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
    ASSERT_EQ(moves.count(), 1);
    const QPointF world = plot.Renderer().ClientToWorld(at);
    // Compared exactly, since the signal must carry the same result as the renderer's own
    // conversion.
    EXPECT_EQ(moves[0][0].toDouble(), world.x());
    EXPECT_EQ(moves[0][1].toDouble(), world.y());
    // The third argument is the world length of one pixel at the fitted scale.
    EXPECT_DOUBLE_EQ(moves[0][2].toDouble(), 1.0 / plot.Renderer().Scale());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&plot, &leave);
    EXPECT_EQ(leaves.count(), 1);
}

} // namespace
