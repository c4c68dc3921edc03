// The plot's line in any direction: drawn from its bearing and a point on
// it, so that a line running north-south, whose gradient and intercept are
// not numbers, is drawn as every other.

#include <QPainter>

#include <cmath>

#include "engine/FitResult.h"
#include "views/PlotDrawing.h"
#include "views/PlotRenderer.h"

using namespace plotdrawing;

void PlotRenderer::SetLine(const std::optional<LineBearing>& line)
{
    m_line = line;
}

std::optional<LineBearing> PlotRenderer::LineOf(const FitResult& result)
{
    // The condition method's line keeps being drawn from its gradient and
    // intercept, pixel for pixel as it always was; it never runs north.
    if (!result.Solved() || result.Shape() != Line || result.Method() != FitMethod::Orthogonal)
        return std::nullopt;
    return result.BearingOfLine();
}

bool PlotRenderer::HasBearingLine() const
{
    return m_figure == Line && m_line && std::isfinite(m_line->bearing) && std::isfinite(m_line->pointX) &&
           std::isfinite(m_line->pointY);
}

bool PlotRenderer::BearingLineEnds(QPointF& a, QPointF& b) const
{
    if (!HasBearingLine())
        return false;
    // The world the data area shows, zoomed or not.
    const QPointF corner1 = ClientToWorld(QPoint(m_dataRect.left, m_dataRect.top));
    const QPointF corner2 = ClientToWorld(QPoint(m_dataRect.right, m_dataRect.bottom));
    const QRectF view = QRectF(corner1, corner2).normalized();
    const double half = std::hypot(view.width(), view.height()) / 2;
    if (!(half > 0) || !std::isfinite(half))
        return false;
    // From the line's point far enough both ways to cross the whole view,
    // then cut to a box a little larger than it: a line whose point lies
    // far outside the view still ends within reach of integer pixels.
    const double px = m_line->pointX;
    const double py = m_line->pointY;
    const double reach = std::hypot(px - view.center().x(), py - view.center().y()) + 2 * half;
    const double dx = std::sin(m_line->bearing);
    const double dy = std::cos(m_line->bearing);
    a = QPointF(px - reach * dx, py - reach * dy);
    b = QPointF(px + reach * dx, py + reach * dy);
    return ClipSegment(a, b, view.adjusted(-half / 4, -half / 4, half / 4, half / 4));
}

void PlotRenderer::DrawClientLine(QPainter& painter, QPointF a, QPointF b) const
{
    // The ends are cut first to a box a little larger than the client area,
    // so a nearly vertical line keeps its ends within reach of integer
    // pixels.
    const QRectF box(m_dataRect.left - 4096.0, m_dataRect.top - 4096.0, m_dataRect.Width() + 8192.0,
                     m_dataRect.Height() + 8192.0);
    const int cx = (m_dataRect.left + m_dataRect.right) / 2;
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2;
    if (ClipSegment(a, b, box))
        painter.drawLine(QPoint(cx + Truncate(a.x() - cx), cy + Truncate(a.y() - cy)),
                         QPoint(cx + Truncate(b.x() - cx), cy + Truncate(b.y() - cy)));
}
