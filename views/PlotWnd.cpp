/*
 * Passes data, marks and view changes to one renderer and turns mouse, wheel and tip events into
 * renderer calls and signals. Pointer positions are floored to a pixel before the renderer
 * converts them, so clicks, zooming and the announced position agree on where the pointer is.
 * Setters that change the picture request a repaint, and paintEvent draws from the renderer's
 * state alone. Names, residuals and decimals for the point tip are kept beside the renderer and
 * matched to its provisional points by index.
 */
#include "views/PlotWnd.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "views/NumberFormat.h"

namespace {

// The pixel under a position, as the coordinate rules count pixels.
QPoint PixelAt(const QPointF& at)
{
    // Floor, not a plain cast: during a drag a position of -0.4 lies in pixel -1, but int() alone
    // would give 0. 12.7 gives 12.
    return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
}

// How far from a point's mark the pointer may rest for its tip, in pixels:
// about the mark's size.
constexpr int kTipReach = 5;

// One notch of a wheel (120 eighths of a degree) zooms by this much.
constexpr double kZoomPerNotch = 1.25;

} // namespace

PlotWnd::PlotWnd(QWidget* parent) : QFrame(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the announced
    // position would not follow a free pointer.
    setMouseTracking(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The picture covers the whole client area; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlotWnd::Reset()
{
    m_renderer.Reset(contentsRect());
}

void PlotWnd::SetData(FitShape figure, const std::vector<double>& provisional,
                      const std::vector<double>& adjusted, const std::vector<double>& parameters)
{
    SetSharedData(figure, ShareValues(provisional), ShareValues(adjusted), parameters);
}

void PlotWnd::SetSharedData(FitShape figure, SharedValues provisional, SharedValues adjusted,
                            const std::vector<double>& parameters)
{
    // The sequences are moved on and not kept here; PointToolTip reads the observed points back
    // from the renderer. Names and residuals for the tip stay as they were last set.
    m_renderer.SetSharedData(figure, std::move(provisional), std::move(adjusted), parameters,
                       contentsRect());
    update();
}

QSize PlotWnd::sizeHint() const
{
    return QSize(400, 380);
}

void PlotWnd::SetPointNames(std::shared_ptr<const std::vector<std::string>> names)
{
    // No repaint: the names appear only in the tip, which is built anew on each request.
    m_names = std::move(names);
}

void PlotWnd::SetPointResiduals(int decimals, SharedValues residuals)
{
    m_decimals = decimals;
    m_residuals = std::move(residuals);
}

QString PlotWnd::PointToolTip(const QPoint& position) const
{
    if (!m_renderer.HasPoints() || !contentsRect().contains(position))
        return QString();
    const std::vector<double>& points = m_renderer.Provisional();
    // The marks are drawn where WorldToClient puts them; the pointer is
    // compared with those, so the tip names the mark under it whatever
    // the zoom.
    std::size_t nearest = points.size();
    long long best = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        // A point without finite coordinates has no pixel to compare with the pointer.
        if (!std::isfinite(points[i]) || !std::isfinite(points[i + 1]))
            continue;
        const QPoint at = m_renderer.WorldToClient(points[i], points[i + 1]);
        const long long dx = at.x() - position.x();
        const long long dy = at.y() - position.y();
        // The reach is a square, not a circle: offsets (5, 5) pass, (6, 0) does not.
        if (std::abs(dx) > kTipReach || std::abs(dy) > kTipReach)
            continue;
        const long long distance = dx * dx + dy * dy;
        // Strictly less, so that among marks at the same distance the first point in input order
        // is named.
        if (distance < best) {
            best = distance;
            nearest = i / 2;
        }
    }
    // A point index is at most half the number of values, so this start value can only mean that
    // no mark was in reach.
    if (nearest == points.size())
        return QString();
    const QString name = m_names && nearest < m_names->size() ? QString::fromStdString((*m_names)[nearest])
                                                              : QString::number(nearest + 1);
    QString tip = tr("Point %1\nx = %2\ny = %3")
                      .arg(name)
                      .arg(FormatNumber(points[2 * nearest], m_decimals),
                           FormatNumber(points[2 * nearest + 1], m_decimals));
    // Residuals that are absent or too short cost the tip only this line; the coordinates still
    // show.
    if (m_residuals && nearest < m_residuals->size())
        tip += tr("\nResidual = %1").arg(FormatNumber((*m_residuals)[nearest], m_decimals));
    return tip;
}

bool PlotWnd::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QFrame::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = PointToolTip(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    // Handled with or without a tip, so the base class does not show one for the widget as a
    // whole.
    return true;
}

void PlotWnd::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    m_renderer.Paint(painter, contentsRect());
}

void PlotWnd::ZoomToFit()
{
    // Already fitted: neither a repaint nor viewChanged, so receivers hear only of real changes.
    if (m_renderer.IsFitted())
        return;
    m_renderer.ZoomToFit();
    update();
    emit viewChanged();
}

QSize PlotWnd::PictureSize() const
{
    return contentsRect().size();
}

PlotRenderer PlotWnd::Picture() const
{
    // A copy is resized, so moving the picture to the origin leaves the view on screen alone.
    PlotRenderer picture = m_renderer;
    picture.Resize(QRect(QPoint(0, 0), PictureSize()));
    return picture;
}

void PlotWnd::SetHighlighted(std::vector<std::size_t> points)
{
    // Empty replacing empty changes nothing and saves a repaint. The setters for flagged, rejected
    // and excluded points do the same.
    if (points.empty() && m_renderer.Highlighted().empty())
        return;
    m_renderer.SetHighlighted(std::move(points));
    update();
}

void PlotWnd::SetFlagged(std::vector<std::size_t> points)
{
    if (points.empty() && m_renderer.Flagged().empty())
        return;
    m_renderer.SetFlagged(std::move(points));
    update();
}

void PlotWnd::SetLine(const std::optional<LineBearing>& line)
{
    m_renderer.SetLine(line);
    update();
}

void PlotWnd::SetRejected(std::vector<std::size_t> points)
{
    if (points.empty() && m_renderer.Rejected().empty())
        return;
    m_renderer.SetRejected(std::move(points));
    update();
}

void PlotWnd::SetExcluded(std::vector<std::size_t> points)
{
    if (points.empty() && m_renderer.Excluded().empty())
        return;
    m_renderer.SetExcluded(std::move(points));
    update();
}

void PlotWnd::SetResidualScale(double factor)
{
    m_renderer.SetResidualScale(factor);
    update();
}

void PlotWnd::SetConfidence(const ConfidenceEllipse& ellipse, const ConfidenceBand& band)
{
    m_renderer.SetConfidence(ellipse, band);
    update();
}

void PlotWnd::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::MiddleButton) {
        event->accept();
        m_panning = true;
        m_panFrom = PixelAt(event->position());
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    event->accept();
    const QPointF world = m_renderer.ClientToWorld(PixelAt(event->position()));
    // The receiver may refill this plot; nothing here is used after it.
    if (button == Qt::LeftButton)
        emit addObservationRequested(world.x(), world.y());
    else
        emit removeObservationRequested(world.x(), world.y());
}

void PlotWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panning) {
        const QPoint pixel = PixelAt(event->position());
        m_renderer.Pan(pixel - m_panFrom);
        // Each move pans by the step since the last one: x going 10, 13, 15 pans by 3, then 2.
        // Measured from the press, the second step would be 5 and the picture would run ahead of
        // the pointer.
        m_panFrom = pixel;
        update();
        emit viewChanged();
    }
    // After the pan, so that the position announced belongs to the view as it is now.
    AnnouncePointer(event->position());
    QFrame::mouseMoveEvent(event);
}

void PlotWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && m_panning) {
        event->accept();
        m_panning = false;
        unsetCursor();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void PlotWnd::wheelEvent(QWheelEvent* event)
{
    // Touchpads send small steps; they add up to whole notches.
    const int eighths = event->angleDelta().y();
    // A purely sideways scroll has no vertical part and is left to the base class.
    if (eighths == 0) {
        QFrame::wheelEvent(event);
        return;
    }
    event->accept();
    // The power makes small steps multiply up exactly: 120 gives 1.25, -120 gives 0.8, and eight
    // steps of 15 give 1.25 again.
    m_renderer.ZoomAt(PixelAt(event->position()), std::pow(kZoomPerNotch, eighths / 120.0));
    update();
    emit viewChanged();
    // The pointer has not moved, but the world size of its pixel has changed.
    AnnouncePointer(event->position());
}

void PlotWnd::leaveEvent(QEvent* event)
{
    emit pointerLeft();
    QFrame::leaveEvent(event);
}

void PlotWnd::AnnouncePointer(const QPointF& position)
{
    // While a button is held Qt also sends moves from outside the widget; there, and over the
    // frame, the pointer counts as gone.
    if (!contentsRect().contains(position.toPoint())) {
        emit pointerLeft();
        return;
    }
    const QPointF world = m_renderer.ClientToWorld(PixelAt(position));
    const double scale = m_renderer.ViewScale();
    // The size of a pixel is the inverse of the scale: 4 pixels per unit give 0.25. A scale of
    // zero is announced as size 0 instead of being divided by.
    emit pointerMoved(world.x(), world.y(), scale > 0.0 ? 1.0 / scale : 0.0);
}

void PlotWnd::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The form can be resized: keep the extent and fit it to the new size,
    // or the picture would sit off-centre at the old scale.
    m_renderer.Resize(contentsRect());
}
