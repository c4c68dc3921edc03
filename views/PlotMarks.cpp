// The plot's dots and residual vectors: a million points each land on a
// pixel first, and what shares a pixel is drawn once.
#include "views/PlotRenderer.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/parallel/ThreadPool.h"
#include "views/PlotDrawing.h"

using namespace plotdrawing;

namespace {

constexpr std::size_t kPerThread = 1 << 16;
// The residual vectors drawn at most.
constexpr std::size_t kMostVectors = 1 << 12;

// Runs mark(first, last) over [0, count) in shares of kPerThread points on
// the program's one pool.
template <typename Mark>
void ShareOut(std::size_t count, const Mark& mark)
{
    ParallelFor((count + kPerThread - 1) / kPerThread, 0, [&](std::size_t share) {
        mark(share * kPerThread, std::min(count, (share + 1) * kPerThread));
    });
}

} // namespace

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
    const int cx = (m_dataRect.left + m_dataRect.right) / 2 + PanX();
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2 + PanY();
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
        ShareOut(count, mark);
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


void PlotRenderer::DrawObserved(QPainter& painter, const QRect& clip) const
{
    const std::vector<double>& from = *m_provisional;
    const std::vector<double>& to = *m_adjusted;
    const double factor = ResidualScale();
    if (factor > 0.0 && from.size() == to.size() && from.size() % 2 == 0)
        DrawVectors(painter, clip, factor);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kRed);
    DrawMarks(painter, from, clip);
}

void PlotRenderer::DrawVectors(QPainter& painter, const QRect& clip, double factor) const
{
    const std::vector<double>& from = *m_provisional;
    const std::vector<double>& to = *m_adjusted;
    const std::size_t count = from.size() / 2;
    // A million vectors are a green smear: an even sample of them, one a
    // pixel, shows the same pattern at a fraction of the time, and the same
    // one on every paint.
    const std::size_t stride = std::max<std::size_t>(1, (count + kMostVectors - 1) / kMostVectors);
    const QRect reach = clip.adjusted(-2, -2, 2, 2);
    const int width = reach.width();
    std::vector<std::uint8_t> drawn(std::size_t(width) * std::size_t(reach.height()));
    const int cx = (m_dataRect.left + m_dataRect.right) / 2 + PanX();
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2 + PanY();
    const double scale = ViewScale();
    const double stretch = scale * factor;
    // Cut to a little more than the view, so that a huge factor still draws
    // a line a painter can take.
    const QRectF box(reach.adjusted(-4, -4, 4, 4));
    std::vector<QLine> lines;
    for (std::size_t i = 0; i < count; i += stride) {
        const double x = from[2 * i];
        const double y = from[2 * i + 1];
        const double dx = (to[2 * i] - x) * stretch;
        const double dy = (y - to[2 * i + 1]) * stretch;
        // Shorter than half a pixel, or not a number: the dot alone.
        if (!(dx * dx + dy * dy >= 0.25) || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(x) ||
            !std::isfinite(y))
            continue;
        const QPoint at(cx + Truncate((x - AnchorX()) * scale), cy + Truncate((AnchorY() - y) * scale));
        if (!reach.contains(at))
            continue;
        std::uint8_t& seen = drawn[std::size_t(at.y() - reach.top()) * std::size_t(width) + std::size_t(at.x() - reach.left())];
        if (seen != 0)
            continue;
        seen = 1;
        // From the dot's centre.
        QPointF start(at.x() + 1.0, at.y() + 1.0);
        QPointF end(start.x() + dx, start.y() + dy);
        if (ClipSegment(start, end, box))
            lines.emplace_back(Truncate(start.x()), Truncate(start.y()), Truncate(end.x()), Truncate(end.y()));
    }
    if (lines.empty())
        return;
    painter.setPen(QPen(kResidual, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines.data(), int(lines.size()));
}

void PlotRenderer::SetRejected(std::vector<std::size_t> points)
{
    m_rejected = std::move(points);
}

void PlotRenderer::SetExcluded(std::vector<std::size_t> points)
{
    m_excluded = std::move(points);
}

void PlotRenderer::DrawExcluded(QPainter& painter, const QRect& clip) const
{
    if (m_excluded.empty() || m_provisional->size() % 2 != 0)
        return;
    const QRect reach = clip.adjusted(-kRejectedRadius, -kRejectedRadius, kRejectedRadius, kRejectedRadius);
    painter.save();
    painter.setPen(QPen(kRejected, 2));
    painter.setBrush(Qt::NoBrush);
    for (const std::size_t i : m_excluded) {
        QPoint at;
        if (MarkedPointAt(i, reach, at))
            painter.drawRect(at.x() - kRejectedRadius, at.y() - kRejectedRadius, 2 * kRejectedRadius,
                             2 * kRejectedRadius);
    }
    painter.restore();
}

void PlotRenderer::DrawRejected(QPainter& painter, const QRect& clip) const
{
    if (m_rejected.empty() || m_provisional->size() % 2 != 0)
        return;
    const QRect reach = clip.adjusted(-kRejectedRadius, -kRejectedRadius, kRejectedRadius, kRejectedRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kRejected, 2));
    for (const std::size_t i : m_rejected) {
        QPoint at;
        if (!MarkedPointAt(i, reach, at))
            continue;
        const QPointF c(at.x() + 0.5, at.y() + 0.5);
        const double r = kRejectedRadius;
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    }
    painter.restore();
}
