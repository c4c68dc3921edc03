#include "views/PlotRenderer.h"

#include "views/PlotDrawing.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

using namespace plotdrawing;

namespace {

// How far the view may zoom out from and into the fitted scale.
constexpr double kMinZoom = 1e-3;
constexpr double kMaxZoom = 1e9;

// The longest finite distance from a point to its adjusted position, or 0
// when the two do not pair up.
double LongestResidual(const std::vector<double>& provisional, const std::vector<double>& adjusted)
{
    if (provisional.size() != adjusted.size() || provisional.size() % 2 != 0)
        return 0.0;
    double longest = 0.0;
    for (std::size_t i = 0; i < provisional.size(); i += 2) {
        const double dx = adjusted[i] - provisional[i];
        const double dy = adjusted[i + 1] - provisional[i + 1];
        const double squared = dx * dx + dy * dy;
        if (squared > longest && std::isfinite(squared))
            longest = squared;
    }
    return std::sqrt(longest);
}

} // namespace

PlotRenderer::PlotRenderer()
    : m_provisional(std::make_shared<const std::vector<double>>())
    , m_adjusted(m_provisional)
{
}

void PlotRenderer::Reset(const QRect& client)
{
    SetClient(client);
    m_xMin = m_yMin = -1.0;
    m_xMax = m_yMax = 1.0;
    ApplyScaleRule();
}

void PlotRenderer::SetData(FitShape figure, const std::vector<double>& provisional,
                           const std::vector<double>& adjusted,
                           const std::vector<double>& parameters, const QRect& client)
{
    SetSharedData(figure, ShareValues(provisional), ShareValues(adjusted), parameters, client);
}

void PlotRenderer::SetSharedData(FitShape figure, SharedValues provisional,
                                 SharedValues adjusted, const std::vector<double>& parameters,
                                 const QRect& client)
{
    static const SharedValues none = std::make_shared<const std::vector<double>>();
    m_figure = figure;
    m_provisional = provisional ? std::move(provisional) : none;
    m_adjusted = adjusted ? std::move(adjusted) : none;
    m_parameters = parameters;
    m_hasPoints = !m_provisional->empty();
    // The indexes named other points.
    m_highlighted.clear();
    m_flagged.clear();
    m_confidenceEllipse = ConfidenceEllipse();
    m_confidenceBand = ConfidenceBand();
    m_rejected.clear();
    m_excluded.clear();
    m_line.reset();

    // Without an adjustment the unit square stays in view, so a few points
    // far from the origin still show where the origin is.
    if (m_adjusted->empty()) {
        m_xMin = m_yMin = -1.0;
        m_xMax = m_yMax = 1.0;
    } else {
        m_xMin = m_yMin = std::numeric_limits<double>::max();
        m_xMax = m_yMax = -std::numeric_limits<double>::max();
    }
    auto widen = [](const std::vector<double>& values, double& xMin, double& xMax,
                    double& yMin, double& yMax) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double value = values[i];
            // A value that is not finite cannot be drawn, nor may it stretch
            // the extent to infinity.
            if (!std::isfinite(value))
                continue;
            double& low = (i % 2 == 0) ? xMin : yMin;
            double& high = (i % 2 == 0) ? xMax : yMax;
            if (value < low)
                low = value;
            if (value > high)
                high = value;
        }
    };
    widen(*m_provisional, m_xMin, m_xMax, m_yMin, m_yMax);
    widen(*m_adjusted, m_xMin, m_xMax, m_yMin, m_yMax);
    m_maxResidual = LongestResidual(*m_provisional, *m_adjusted);

    auto addMargin = [](double& low, double& high) {
        if (low > high) {
            // No finite value on this axis.
            low = -1.0;
            high = 1.0;
            return;
        }
        const double centre = (low + high) * 0.5;
        const double half = (high - low) * 105.0 / 200.0;
        low = centre - half;
        high = centre + half;
    };
    addMargin(m_xMin, m_xMax);
    addMargin(m_yMin, m_yMax);

    // All points in one place: there is no size to fit, so show the unit
    // square around them instead of dividing zero by zero.
    if (!(m_xMax > m_xMin) && !(m_yMax > m_yMin)) {
        const double x = m_xMin;
        const double y = m_yMin;
        m_xMin = x - 0.5;
        m_xMax = x + 0.5;
        m_yMin = y - 0.5;
        m_yMax = y + 0.5;
    }

    SetClient(client);
    ApplyScaleRule();
}

void PlotRenderer::Resize(const QRect& client)
{
    SetClient(client);
    ApplyScaleRule();
}

void PlotRenderer::ApplyScaleRule()
{
    const double dataW = m_xMax - m_xMin;
    const double dataH = m_yMax - m_yMin;
    const double clientW = m_dataRect.Width();
    const double clientH = m_dataRect.Height();
    if (dataH / dataW > clientH / clientW)
        m_scale = clientH / dataH;
    else
        m_scale = clientW / dataW;
}

QPointF PlotRenderer::Map(double x, double y) const
{
    const int cx = (m_dataRect.left + m_dataRect.right) / 2;
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2;
    const double scale = ViewScale();
    return QPointF(cx + PanX() + (x - AnchorX()) * scale, cy + PanY() + (AnchorY() - y) * scale);
}

QPointF PlotRenderer::MapTruncated(double x, double y) const
{
    const QPointF exact = Map(x, y);
    const int cx = (m_dataRect.left + m_dataRect.right) / 2;
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2;
    return QPointF(cx + PanX() + std::trunc(exact.x() - cx - PanX()),
                   cy + PanY() + std::trunc(exact.y() - cy - PanY()));
}

QPoint PlotRenderer::WorldToClient(double x, double y) const
{
    const int cx = (m_dataRect.left + m_dataRect.right) / 2;
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2;
    const double scale = ViewScale();
    return QPoint(cx + PanX() + Truncate((x - AnchorX()) * scale),
                  cy + PanY() + Truncate((AnchorY() - y) * scale));
}

QPointF PlotRenderer::ClientToWorld(const QPoint& position) const
{
    const int cx = (m_dataRect.left + m_dataRect.right) / 2;
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2;
    const double x = AnchorX();
    const double y = AnchorY();
    const double scale = ViewScale();
    // An area without size has no scale; every pixel of it is the centre.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return QPointF(x, y);
    return QPointF(x + double(position.x() - cx - PanX()) / scale,
                   y - double(position.y() - cy - PanY()) / scale);
}

double PlotRenderer::AnchorX() const
{
    return m_fitted ? (m_xMin + m_xMax) * 0.5 : m_viewX;
}

double PlotRenderer::AnchorY() const
{
    return m_fitted ? (m_yMin + m_yMax) * 0.5 : m_viewY;
}

int PlotRenderer::PanX() const
{
    return m_fitted ? 0 : m_panX;
}

int PlotRenderer::PanY() const
{
    return m_fitted ? 0 : m_panY;
}

double PlotRenderer::CentreX() const
{
    const double scale = ViewScale();
    return AnchorX() - (scale > 0.0 ? PanX() / scale : 0.0);
}

double PlotRenderer::CentreY() const
{
    const double scale = ViewScale();
    return AnchorY() + (scale > 0.0 ? PanY() / scale : 0.0);
}

double PlotRenderer::ViewScale() const
{
    return m_fitted ? m_scale : m_viewScale;
}

void PlotRenderer::ZoomAt(const QPoint& position, double factor)
{
    const double scale = ViewScale();
    if (!(factor > 0.0) || !std::isfinite(factor) || !(scale > 0.0) || !std::isfinite(scale))
        return;
    // Within a range of the fitted scale where a pixel still spans many
    // representable coordinates and the extent still spans some pixels.
    const double newScale = std::clamp(scale * factor, m_scale * kMinZoom, m_scale * kMaxZoom);
    if (!(newScale > 0.0) || !std::isfinite(newScale))
        return;
    const QPointF fixed = ClientToWorld(position);
    const int cx = (m_dataRect.left + m_dataRect.right) / 2;
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2;
    m_viewX = fixed.x() - double(position.x() - cx) / newScale;
    m_viewY = fixed.y() + double(position.y() - cy) / newScale;
    m_viewScale = newScale;
    m_panX = m_panY = 0;
    m_fitted = false;
}

void PlotRenderer::Pan(const QPoint& delta)
{
    const double scale = ViewScale();
    if (!(scale > 0.0) || !std::isfinite(scale) || delta.isNull())
        return;
    // Whole pixels are kept apart from the anchor, so that a point under
    // the pointer follows a drag exactly, without rounding.
    const double x = AnchorX();
    const double y = AnchorY();
    const int panX = PanX();
    const int panY = PanY();
    m_viewScale = scale;
    m_viewX = x;
    m_viewY = y;
    constexpr int kLimit = 1 << 28;
    m_panX = std::clamp(panX + delta.x(), -kLimit, kLimit);
    m_panY = std::clamp(panY + delta.y(), -kLimit, kLimit);
    m_fitted = false;
}

void PlotRenderer::ZoomToFit()
{
    m_fitted = true;
}

void PlotRenderer::SetHighlighted(std::vector<std::size_t> points)
{
    m_highlighted = std::move(points);
}

void PlotRenderer::SetFlagged(std::vector<std::size_t> points)
{
    m_flagged = std::move(points);
}

void PlotRenderer::SetClient(const QRect& client)
{
    m_clientRect = PlotRect::From(client);
    m_dataRect = PlotRect::From(DataArea(client));
}

QRect PlotRenderer::DataArea(const QRect& client)
{
    // Room for the tick marks, one row of labels and the axis title left
    // of and below the data; a little at the top and the right, where
    // labels of the last ticks may reach. An area too small for that
    // keeps all of it for the data.
    constexpr int kLeft = 44;
    constexpr int kTop = 10;
    constexpr int kRight = 14;
    constexpr int kBottom = 40;
    if (client.width() < 4 * (kLeft + kRight) || client.height() < 3 * (kTop + kBottom))
        return client;
    return client.adjusted(kLeft, kTop, -kRight, -kBottom);
}

void PlotRenderer::SetResidualScale(double factor)
{
    m_residualScale = factor;
}

double PlotRenderer::ResidualScale() const
{
    if (m_residualScale > 0.0 && std::isfinite(m_residualScale))
        return m_residualScale;
    if (m_residualScale == 0.0 || !(m_maxResidual > 0.0))
        return 0.0;
    // About a tenth of the fitted view for the longest vector, rounded
    // down to 1, 2 or 5 times a power of ten so that the legend reads
    // plainly; never shrunk.
    const double view = std::min(m_dataRect.Width(), m_dataRect.Height()) / m_scale;
    const double wanted = 0.1 * view / m_maxResidual;
    if (!(wanted > 1.0) || !std::isfinite(wanted))
        return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    for (const double mantissa : {5.0, 2.0, 1.0})
        if (mantissa * power <= wanted)
            return mantissa * power;
    return power;
}

void PlotRenderer::Paint(QPainter& painter, const QRect& client) const
{
    painter.save();
    painter.setClipRect(client, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(client, Qt::white);

    const QRect data = DataArea(client);
    const FrameLayout layout = LayOutFrame(client);
    DrawGrid(painter, data, layout);

    painter.save();
    painter.setClipRect(data, Qt::IntersectClip);
    if (m_hasPoints) {
        DrawConfidence(painter, data);
        DrawObserved(painter, data);
        DrawFigure(painter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBlue);
        DrawMarks(painter, *m_adjusted, data);
        DrawRejected(painter, data);
        DrawExcluded(painter, data);
        DrawFlagged(painter, data);
        DrawHighlights(painter, data);
    }
    painter.restore();

    DrawAxes(painter, client, layout);
    DrawLegend(painter, client);
    painter.restore();
}

bool PlotRenderer::MarkedPointAt(std::size_t i, const QRect& reach, QPoint& at) const
{
    if (i >= m_provisional->size() / 2)
        return false;
    const double x = (*m_provisional)[2 * i];
    const double y = (*m_provisional)[2 * i + 1];
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    at = WorldToClient(x, y);
    return reach.contains(at);
}

void PlotRenderer::DrawHighlights(QPainter& painter, const QRect& clip) const
{
    if (m_highlighted.empty() || m_provisional->size() % 2 != 0)
        return;
    // A ring around each chosen point, drawn once per pixel as the dots are.
    const QRect reach = clip.adjusted(-kHighlightRadius, -kHighlightRadius, kHighlightRadius, kHighlightRadius);
    std::vector<std::uint8_t> drawn(std::size_t(reach.width()) * std::size_t(reach.height()));
    std::vector<QRectF> rings;
    for (const std::size_t i : m_highlighted) {
        QPoint at;
        if (!MarkedPointAt(i, reach, at))
            continue;
        std::uint8_t& seen = drawn[std::size_t(at.y() - reach.top()) * std::size_t(reach.width()) +
                                   std::size_t(at.x() - reach.left())];
        if (seen != 0)
            continue;
        seen = 1;
        rings.emplace_back(at.x() + 0.5 - kHighlightRadius, at.y() + 0.5 - kHighlightRadius,
                           2.0 * kHighlightRadius, 2.0 * kHighlightRadius);
    }
    if (rings.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kHighlight, 2));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& ring : rings)
        painter.drawEllipse(ring);
    painter.restore();
}

void PlotRenderer::DrawFlagged(QPainter& painter, const QRect& clip) const
{
    if (m_flagged.empty() || m_provisional->size() % 2 != 0)
        return;
    const QRect reach = clip.adjusted(-kFlaggedRadius, -kFlaggedRadius, kFlaggedRadius, kFlaggedRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kBlack, 1));
    painter.setBrush(kFlagged);
    for (const std::size_t i : m_flagged) {
        QPoint at;
        if (!MarkedPointAt(i, reach, at))
            continue;
        const QPointF centre(at.x() + 0.5, at.y() + 0.5);
        const double r = kFlaggedRadius;
        const QPointF diamond[4] = {centre + QPointF(0, -r), centre + QPointF(r, 0), centre + QPointF(0, r),
                                    centre + QPointF(-r, 0)};
        painter.drawPolygon(diamond, 4);
    }
    painter.restore();
}

void PlotRenderer::DrawFigure(QPainter& painter) const
{
    if (m_parameters.empty())
        return;
    // A line with a bearing is drawn from it, whatever its gradient.
    const bool bearing = HasBearingLine();
    for (const double value : m_parameters)
        if (!std::isfinite(value) && !bearing)
            return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(kBlack, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Antialiased one-pixel strokes at whole coordinates would straddle two
    // pixels; half a pixel puts them on the pixel centres.
    painter.translate(0.5, 0.5);

    const std::vector<double>& p = m_parameters;
    switch (m_figure) {
    case Line:
        if (bearing) {
            QPointF a;
            QPointF b;
            if (BearingLineEnds(a, b))
                DrawClientLine(painter, Map(a.x(), a.y()), Map(b.x(), b.y()));
        } else if (p.size() >= 2) {
            // Across the full width of the extent; the clip cuts what leaves
            // the client area.
            // Zoomed or panned, the part in view is what matters.
            const double x0 = m_fitted ? m_xMin : ClientToWorld(QPoint(m_dataRect.left, 0)).x();
            const double x1 = m_fitted ? m_xMax : ClientToWorld(QPoint(m_dataRect.right, 0)).x();
            DrawClientLine(painter, Map(x0, p[0] * x0 + p[1]), Map(x1, p[0] * x1 + p[1]));
        }
        break;
    case Circle:
        if (p.size() >= 3) {
            const double r = p[2];
            const QPointF corner1 = MapTruncated(p[0] - r, p[1] - r);
            const QPointF corner2 = MapTruncated(p[0] + r, p[1] + r);
            painter.drawEllipse(QRectF(corner1, corner2).normalized());
        }
        break;
    case Ellipse:
        if (p.size() >= 5) {
            const QPointF centre = MapTruncated(p[0], p[1]);
            const QPointF corner1 = MapTruncated(p[0] - p[2], p[1] - p[3]);
            const QPointF corner2 = MapTruncated(p[0] + p[2], p[1] + p[3]);
            // Rotating client coordinates by -theta about the mapped centre
            // turns the first axis by theta counter-clockwise in the world,
            // where y grows upward.
            const double t = -p[4];
            const double c = std::cos(t);
            const double s = std::sin(t);
            const double xc = centre.x();
            const double yc = centre.y();
            painter.setTransform(
                QTransform(c, s, -s, c, xc - xc * c + yc * s, yc - yc * c - xc * s), true);
            painter.drawEllipse(QRectF(corner1, corner2).normalized());
        }
        break;
    }
    painter.restore();
}
