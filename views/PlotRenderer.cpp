#include "views/PlotRenderer.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/parallel/ThreadPool.h"

namespace {

const QColor kGrey(230, 230, 230);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
// The points chosen in the grid: a colour none of the others has.
const QColor kHighlight(255, 140, 0);
constexpr int kHighlightRadius = 6;
// The outlier test's flagged points: a colour no other mark uses, large
// enough to find among a thousand dots.
const QColor kFlagged(255, 0, 255);
constexpr int kFlaggedRadius = 6;

// How far the view may zoom out from and into the fitted scale.
constexpr double kMinZoom = 1e-3;
constexpr double kMaxZoom = 1e9;

// Truncation toward zero into an int, saturating far outside any screen so
// that a wild value can never overflow the conversion.
int Truncate(double value)
{
    constexpr double kLimit = 1 << 30;
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, -kLimit, kLimit));
}

// Cuts the segment a-b to `box` (Liang-Barsky); false when nothing is left.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                         box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

} // namespace

PlotRenderer::PlotRenderer()
    : m_provisional(std::make_shared<const std::vector<double>>())
    , m_adjusted(m_provisional)
{
}

void PlotRenderer::Reset(const QRect& client)
{
    m_clientRect = PlotRect::From(client);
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

    m_clientRect = PlotRect::From(client);
    ApplyScaleRule();
}

void PlotRenderer::Resize(const QRect& client)
{
    m_clientRect = PlotRect::From(client);
    ApplyScaleRule();
}

void PlotRenderer::ApplyScaleRule()
{
    const double dataW = m_xMax - m_xMin;
    const double dataH = m_yMax - m_yMin;
    const double clientW = m_clientRect.Width();
    const double clientH = m_clientRect.Height();
    if (dataH / dataW > clientH / clientW)
        m_scale = clientH / dataH;
    else
        m_scale = clientW / dataW;
}

QPointF PlotRenderer::Map(double x, double y) const
{
    const int cx = (m_clientRect.left + m_clientRect.right) / 2;
    const int cy = (m_clientRect.top + m_clientRect.bottom) / 2;
    const double scale = ViewScale();
    return QPointF(cx + PanX() + (x - AnchorX()) * scale, cy + PanY() + (AnchorY() - y) * scale);
}

QPointF PlotRenderer::MapTruncated(double x, double y) const
{
    const QPointF exact = Map(x, y);
    const int cx = (m_clientRect.left + m_clientRect.right) / 2;
    const int cy = (m_clientRect.top + m_clientRect.bottom) / 2;
    return QPointF(cx + PanX() + std::trunc(exact.x() - cx - PanX()),
                   cy + PanY() + std::trunc(exact.y() - cy - PanY()));
}

QPoint PlotRenderer::WorldToClient(double x, double y) const
{
    const int cx = (m_clientRect.left + m_clientRect.right) / 2;
    const int cy = (m_clientRect.top + m_clientRect.bottom) / 2;
    const double scale = ViewScale();
    return QPoint(cx + PanX() + Truncate((x - AnchorX()) * scale),
                  cy + PanY() + Truncate((AnchorY() - y) * scale));
}

QPointF PlotRenderer::ClientToWorld(const QPoint& position) const
{
    const int cx = (m_clientRect.left + m_clientRect.right) / 2;
    const int cy = (m_clientRect.top + m_clientRect.bottom) / 2;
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
    const int cx = (m_clientRect.left + m_clientRect.right) / 2;
    const int cy = (m_clientRect.top + m_clientRect.bottom) / 2;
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

void PlotRenderer::Paint(QPainter& painter, const QRect& client) const
{
    painter.save();
    painter.setClipRect(client, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(client, Qt::white);

    // They mark the centre of the extent, not the world axes.
    const PlotRect area = PlotRect::From(client);
    const int centreX = (area.left + area.right) / 2;
    const int centreY = (area.top + area.bottom) / 2;
    painter.setPen(QPen(kGrey, 1));
    painter.drawLine(centreX, area.top, centreX, area.bottom - 1);
    painter.drawLine(area.left, centreY, area.right - 1, centreY);

    if (m_hasPoints) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kRed);
        DrawMarks(painter, *m_provisional, client);
        DrawFigure(painter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBlue);
        DrawMarks(painter, *m_adjusted, client);
        DrawFlagged(painter, client);
        DrawHighlights(painter, client);
    }
    painter.restore();
}

void PlotRenderer::DrawMarks(QPainter& painter, const std::vector<double>& points,
                             const QRect& clip) const
{
    // An incomplete pair means the sequence is not what it claims to be.
    if (points.empty() || points.size() % 2 != 0)
        return;

    // A dot is about 4 pixels across around its point. Dots that land on
    // the same pixel are drawn once: with a million points most of them do.
    const QRect reach = clip.adjusted(-2, -2, 2, 2);
    const int width = reach.width();
    const std::size_t pixels = std::size_t(width) * std::size_t(reach.height());
    std::vector<QRect> rects;
    constexpr std::size_t kBatch = 8192;
    rects.reserve(kBatch);
    const auto dot = [&](int x, int y) {
        // A 4 x 4 square without its corners.
        rects.emplace_back(x - 1, y, 4, 2);
        rects.emplace_back(x, y - 1, 2, 4);
        if (rects.size() >= kBatch) {
            painter.drawRects(rects.data(), int(rects.size()));
            rects.clear();
        }
    };

    // WorldToClient's arithmetic with its parts worked out once.
    const int cx = (m_clientRect.left + m_clientRect.right) / 2 + PanX();
    const int cy = (m_clientRect.top + m_clientRect.bottom) / 2 + PanY();
    const double scale = ViewScale();
    const double anchorX = AnchorX();
    const double anchorY = AnchorY();
    const std::size_t count = points.size() / 2;
    // The pixel a point lands on, or none.
    const auto pixelOf = [&](std::size_t i, std::size_t& pixel) {
        const double x = points[2 * i];
        const double y = points[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        const QPoint at(cx + Truncate((x - anchorX) * scale), cy + Truncate((anchorY - y) * scale));
        if (!reach.contains(at))
            return false;
        pixel = std::size_t(at.y() - reach.top()) * std::size_t(width) + std::size_t(at.x() - reach.left());
        return true;
    };
    const auto pixelAt = [&](std::size_t pixel) {
        return QPoint(reach.left() + int(pixel % std::size_t(width)), reach.top() + int(pixel / std::size_t(width)));
    };

    constexpr std::size_t kPerThread = 1 << 16;
    if (count < kPerThread) {
        std::vector<std::uint8_t> drawn(pixels);
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t pixel = 0;
            if (!pixelOf(i, pixel) || drawn[pixel] != 0)
                continue;
            drawn[pixel] = 1;
            const QPoint at = pixelAt(pixel);
            dot(at.x(), at.y());
        }
    } else {
        // All dots of a kind look alike, so many points are shared out
        // among threads that only find the pixels they land on; the dots
        // are drawn after, pixel by pixel.
        const std::unique_ptr<std::atomic<std::uint8_t>[]> landed(new std::atomic<std::uint8_t>[pixels]);
        for (std::size_t p = 0; p < pixels; ++p)
            landed[p].store(0, std::memory_order_relaxed);
        const auto mark = [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                std::size_t pixel = 0;
                // Most points land where others did: reading first keeps
                // the threads from fighting over those pixels' cache lines.
                if (pixelOf(i, pixel) && landed[pixel].load(std::memory_order_relaxed) == 0)
                    landed[pixel].store(1, std::memory_order_relaxed);
            }
        };
        ParallelFor((count + kPerThread - 1) / kPerThread, 0, [&](std::size_t share) {
            mark(share * kPerThread, std::min(count, (share + 1) * kPerThread));
        });
        for (std::size_t p = 0; p < pixels; ++p) {
            if (landed[p].load(std::memory_order_relaxed) == 0)
                continue;
            const QPoint at = pixelAt(p);
            dot(at.x(), at.y());
        }
    }
    if (!rects.empty())
        painter.drawRects(rects.data(), int(rects.size()));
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
    for (const double value : m_parameters)
        if (!std::isfinite(value))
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
        if (p.size() >= 2) {
            // Across the full width of the extent; the clip cuts what leaves
            // the client area. The ends are cut first to a box a little
            // larger than the client area, so a nearly vertical line keeps
            // its ends within reach of integer pixels.
            // Zoomed or panned, the part in view is what matters.
            const double x0 = m_fitted ? m_xMin : ClientToWorld(QPoint(m_clientRect.left, 0)).x();
            const double x1 = m_fitted ? m_xMax : ClientToWorld(QPoint(m_clientRect.right, 0)).x();
            QPointF a = Map(x0, p[0] * x0 + p[1]);
            QPointF b = Map(x1, p[0] * x1 + p[1]);
            const QRectF box(m_clientRect.left - 4096.0, m_clientRect.top - 4096.0,
                             m_clientRect.Width() + 8192.0, m_clientRect.Height() + 8192.0);
            const int cx = (m_clientRect.left + m_clientRect.right) / 2;
            const int cy = (m_clientRect.top + m_clientRect.bottom) / 2;
            if (ClipSegment(a, b, box))
                painter.drawLine(QPoint(cx + Truncate(a.x() - cx), cy + Truncate(a.y() - cy)),
                                 QPoint(cx + Truncate(b.x() - cx), cy + Truncate(b.y() - cy)));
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
