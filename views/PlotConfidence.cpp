// The plot's confidence regions: the centre's ellipse and the line's band,
// drawn from a handful of numbers, so they cost nothing per point.
#include "views/PlotRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "views/PlotDrawing.h"

using namespace plotdrawing;

namespace {

// Segments of the ellipse's outline; enough that it looks smooth at any
// size the view allows.
constexpr int kEllipseSegments = 180;
// Pixels between the band's samples across the view.
constexpr int kBandStep = 3;
// How far outside the view a sample may be placed: beyond it the painter's
// coordinates would lose their precision.
constexpr double kReach = 1 << 20;

QPointF Clamped(const QPointF& at)
{
    return QPointF(std::clamp(at.x(), -kReach, kReach), std::clamp(at.y(), -kReach, kReach));
}

} // namespace

void PlotRenderer::SetConfidence(const ConfidenceEllipse& ellipse, const ConfidenceBand& band)
{
    m_confidenceEllipse = ellipse;
    m_confidenceBand = band;
}

bool PlotRenderer::HasConfidence() const
{
    if (!HasFigure())
        return false;
    return m_figure == Line ? m_confidenceBand.valid : m_confidenceEllipse.valid;
}

void PlotRenderer::DrawConfidence(QPainter& painter, const QRect& data) const
{
    if (!HasConfidence())
        return;
    QPainterPath path;
    if (m_figure == Line) {
        // The band's edges sampled across the view, the upper one left to
        // right and the lower one back.
        const ConfidenceBand& band = m_confidenceBand;
        std::vector<QPointF> upper;
        std::vector<QPointF> lower;
        for (int px = data.left() - kBandStep; px <= data.right() + kBandStep; px += kBandStep) {
            const double x = ClientToWorld(QPoint(px, 0)).x();
            const double y = band.gradient * x + band.intercept;
            const double half = band.HalfWidth(x);
            upper.push_back(Clamped(Map(x, y + half)));
            lower.push_back(Clamped(Map(x, y - half)));
        }
        if (upper.size() < 2)
            return;
        path.moveTo(upper.front());
        for (std::size_t i = 1; i < upper.size(); ++i)
            path.lineTo(upper[i]);
        for (std::size_t i = lower.size(); i-- > 0;)
            path.lineTo(lower[i]);
        path.closeSubpath();
    } else {
        const ConfidenceEllipse& e = m_confidenceEllipse;
        const double cs = std::cos(e.rotation);
        const double sn = std::sin(e.rotation);
        for (int k = 0; k <= kEllipseSegments; ++k) {
            const double t = 6.283185307179586 * k / kEllipseSegments;
            const double u = e.semiMajor * std::cos(t);
            const double v = e.semiMinor * std::sin(t);
            const QPointF at = Clamped(Map(e.centreX + u * cs - v * sn, e.centreY + u * sn + v * cs));
            if (k == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        path.closeSubpath();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(ConfidencePen());
    painter.setBrush(kConfidenceFill);
    painter.drawPath(path);
    // An ellipse a few pixels across would vanish under the centre's own
    // marks: a cross shows where it is.
    if (m_figure != Line) {
        const QPointF c = Map(m_confidenceEllipse.centreX, m_confidenceEllipse.centreY);
        if (data.contains(c.toPoint())) {
            painter.setPen(QPen(kConfidence, 1));
            painter.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
            painter.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
        }
    }
    painter.restore();
}
