#pragma once

// What the parts of the plot's picture share: its colours and the
// arithmetic that keeps wild coordinates drawable. Private to the plot.

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace plotdrawing {

inline const QColor kRed(255, 0, 0);
inline const QColor kBlack(0, 0, 0);
inline const QColor kBlue(0, 0, 255);
// The points chosen in the grid: a colour none of the others has.
inline const QColor kHighlight(255, 140, 0);
constexpr int kHighlightRadius = 6;
// The outlier test's flagged points: a colour no other mark uses, large
// enough to find among a thousand dots.
inline const QColor kFlagged(255, 0, 255);
constexpr int kFlaggedRadius = 6;
// The points the robust estimation rejected: a grey cross, set aside
// rather than alarming.
inline const QColor kRejected(110, 110, 110);
constexpr int kRejectedRadius = 5;
// The residual vectors: green, apart from the points' red and blue.
inline const QColor kResidual(0, 150, 0);
// The confidence regions: teal, a dashed outline over a light fill that
// leaves the points beneath it readable.
inline const QColor kConfidence(0, 128, 128);
inline const QColor kConfidenceFill(0, 128, 128, 40);
inline QPen ConfidencePen()
{
    QPen pen(kConfidence, 1.5, Qt::DashLine);
    pen.setCosmetic(true);
    return pen;
}
// The frame and its text are tinted slate, never the figure's neutral
// black, so that nothing of the axes can be taken for the figure.
inline const QColor kGrid(226, 229, 236);
inline const QColor kZeroLine(125, 135, 160);
inline const QColor kFrame(90, 95, 115);
inline const QColor kText(35, 40, 60);

// Text sized in pixels, so that the frame's margins are the same on
// screen, in a file and on paper.
inline QFont PlotFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

// Truncation toward zero into an int, saturating far outside any screen so
// that a wild value can never overflow the conversion.
inline int Truncate(double value)
{
    constexpr double kLimit = 1 << 30;
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, -kLimit, kLimit));
}

// Cuts the segment a-b to `box` (Liang-Barsky); false when nothing is left.
inline bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box)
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

} // namespace plotdrawing
