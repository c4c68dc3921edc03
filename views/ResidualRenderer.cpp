/*
 * Turns a fit's residuals into a picture: works out where each point lies along the fitted figure,
 * then draws its residual against that. MakeResidualSeries checks the input and fills a series
 * with the abscissas, their range and the largest residual; SetSeries hands it over, and Paint
 * reads it without changing it. Paint draws the grid, the reference lines and the titles first and
 * the points over them. DrawPoints repeats the arithmetic of Map for speed, so the two must change
 * together. The angle, maximum and pixel passes are split through Shared, where shares write to
 * their own slots or to atomic flags.
 */
#include "views/ResidualRenderer.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/parallel/ThreadPool.h"
#include "views/PlotAxes.h"
#include "views/PlotDrawing.h"

using namespace plotdrawing;

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;
// The ±3 s0 lines: a colour of their own, apart from the points.
const QColor kSigmaLine(200, 90, 0);
const QColor kDot(40, 60, 150);
constexpr int kTickLength = 4;
// Points a share of the program's pool takes at a time.
constexpr std::size_t kPerShare = 1 << 16;

// Runs work(first, last) over [0, count) in shares of kPerShare points,
// on the one pool when there are several shares.
template <typename Work>
void Shared(std::size_t count, const Work& work)
{
    // Rounds up, so the last share may be short: 150000 points give (150000 + 65535) / 65536 = 3
    // shares, the last running from 131072 to 150000. No points give no shares, and work is then
    // called once with (0, 0). The callers read what the shares wrote as soon as Shared returns,
    // so it must not return before the last share is done.
    const std::size_t shares = (count + kPerShare - 1) / kPerShare;
    if (shares <= 1) {
        work(0, count);
        return;
    }
    ParallelFor(shares, 0, [&](std::size_t share) {
        work(share * kPerShare, std::min(count, (share + 1) * kPerShare));
    });
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("ResidualRenderer", text);
}

} // namespace

ResidualSeries MakeResidualSeries(FitShape figure, FitMethod method, const std::vector<double>& points,
                                  const std::vector<double>& parameters, SharedValues residuals, double sigma,
                                  std::vector<std::size_t> flagged)
{
    ResidualSeries series;
    series.figure = figure;
    series.method = method;
    const std::size_t count = points.size() / 2;
    // Input that does not pair up gives a series with its figure and method set but no abscissas,
    // and Paint then shows its text instead. Its residuals stay null and must not be dereferenced.
    // Past this test, along and residuals have the same length, so DrawPoints can index both with
    // one number.
    if (!residuals || residuals->size() != count || count == 0 || points.size() % 2 != 0 ||
        parameters.size() < 2)
        return series;
    series.residuals = std::move(residuals);
    // A NaN fails the comparison too, so a sigma that is negative, infinite or not a number
    // becomes 0, which draws no dashed lines.
    series.sigma = sigma > 0 && std::isfinite(sigma) ? sigma : 0.0;
    series.flagged = std::move(flagged);
    series.along.resize(count);
    double low = std::numeric_limits<double>::max();
    double high = -low;
    if (figure == Line) {
        // Along the direction (1, m) from the line's point (0, c), or, given
        // its bearing b and a point p on it (any direction, north too),
        // along (sin b, cos b) from p.
        const bool bearing = parameters.size() >= 5;
        const double m = parameters[0];
        const double c = parameters[1];
        // Dividing by the length of (1, m) makes the position a true distance: with m = 0.75 and c
        // = 1 the norm is 1.25, and the point (4, 4) gets (4 + 0.75 * 3) / 1.25 = 5. Given a
        // bearing, the sine and cosine already form a unit vector, and m and c do not enter the
        // position.
        const double norm = std::sqrt(1.0 + m * m);
        const double sinB = bearing ? std::sin(parameters[2]) : 0.0;
        const double cosB = bearing ? std::cos(parameters[2]) : 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double s = bearing ? (points[2 * i] - parameters[3]) * sinB + (points[2 * i + 1] - parameters[4]) * cosB
                                     : (points[2 * i] + m * (points[2 * i + 1] - c)) / norm;
            series.along[i] = s;
            if (std::isfinite(s)) {
                low = std::min(low, s);
                high = std::max(high, s);
            }
        }
        // With one distinct position, or none that is finite, the range would have no width and
        // Map would divide by zero. All points at 7 give 6 to 8; none at all, where low is still
        // above high, gives -1 to 1.
        if (!(high > low)) {
            const double at = low <= high ? low : 0.0;
            low = at - 1.0;
            high = at + 1.0;
        }
        // The first and the last point clear of the frame.
        const double margin = 0.03 * (high - low);
        low -= margin;
        high += margin;
    } else {
        const double xc = parameters[0];
        const double yc = parameters[1];
        double* along = series.along.data();
        Shared(count, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                double degrees = std::atan2(points[2 * i + 1] - yc, points[2 * i] - xc) * kDegrees;
                // atan2 gives -180 to 180 degrees, so the lower half is shifted up: a point
                // straight below the centre comes out at -90 and is stored as 270.
                if (degrees < 0.0)
                    degrees += 360.0;
                along[i] = degrees;
            }
        });
        low = 0.0;
        high = 360.0;
    }
    series.alongLow = low;
    series.alongHigh = high;
    // The largest of each share's largest: the same whatever the shares.
    const std::vector<double>& values = *series.residuals;
    // One slot a share, so that the pool's threads need no lock. Shared starts its shares at
    // multiples of kPerShare, which makes first / kPerShare the share's own number.
    std::vector<double> largest((count + kPerShare - 1) / kPerShare, 0.0);
    Shared(count, [&](std::size_t first, std::size_t last) {
        double most = 0.0;
        for (std::size_t i = first; i < last; ++i)
            if (std::isfinite(values[i]))
                most = std::max(most, std::abs(values[i]));
        largest[first / kPerShare] = most;
    });
    for (const double most : largest)
        series.largest = std::max(series.largest, most);
    return series;
}

QString AlongAxisTitle(FitShape figure)
{
    return figure == Line ? Tr("Position along the line (points' units)")
                          : Tr("Angle around the centre (degrees, from the x axis)");
}

QString ResidualAxisTitle(FitShape figure, FitMethod method)
{
    if (method == FitMethod::Orthogonal)
        return Tr("Orthogonal distance (units)");
    switch (figure) {
    case Line:
        return Tr("Adjusted − observed y (units)");
    case Circle:
        return Tr("Misclosure (units²)");
    case Ellipse:
        return Tr("Misclosure (units⁴)");
    }
    return QString();
}

void ResidualRenderer::SetSeries(ResidualSeries series)
{
    m_series = std::move(series);
}

QRect ResidualRenderer::DataArea(const QRect& client)
{
    // Room left of the data for the upright labels and the title, below
    // for a row of labels and the title, above for the caption.
    constexpr int kLeft = 48;
    constexpr int kTop = 22;
    constexpr int kRight = 14;
    constexpr int kBottom = 40;
    // A client under 186 wide or 124 high is used whole, without margins. From there up the data
    // keep at least 124 by 62 pixels; a client of 400 x 380 gives 338 x 318.
    if (client.width() < 3 * (kLeft + kRight) || client.height() < 2 * (kTop + kBottom))
        return client;
    return client.adjusted(kLeft, kTop, -kRight, -kBottom);
}

double ResidualRenderer::HalfRange() const
{
    // Covers the points and both dashed lines with a tenth to spare: a largest residual of 0.02
    // and a sigma of 0.01 give 0.03 * 1.1 = 0.033. Where that is 0, as with a perfect fit, or
    // overflows, 1 stands in, so that callers can divide by the result.
    const double reach = std::max(m_series.largest, 3.0 * m_series.sigma) * 1.1;
    return reach > 0.0 && std::isfinite(reach) ? reach : 1.0;
}

QPointF ResidualRenderer::Map(const QRect& client, double along, double residual) const
{
    const QRect data = DataArea(client);
    const double span = m_series.alongHigh - m_series.alongLow;
    const double half = HalfRange();
    // The ends of the range fall on the first and the last pixel of the data, hence width - 1:
    // with data 338 wide starting at 48, an angle of 180 lands at 48 + 0.5 * 337 = 216.5. y grows
    // downward, so the positive end of the residuals is at the top.
    const double x = data.left() + (along - m_series.alongLow) / span * (data.width() - 1);
    const double y = data.top() + (half - residual) / (2.0 * half) * (data.height() - 1);
    return QPointF(x, y);
}

QString ResidualRenderer::Caption() const
{
    if (m_series.sigma <= 0.0)
        return Tr("Residuals");
    return Tr("Dashed: ±3 s0, s0 = %1 a posteriori").arg(QString::number(m_series.sigma, 'g', 6));
}

void ResidualRenderer::Paint(QPainter& painter, const QRect& client) const
{
    painter.save();
    painter.setClipRect(client, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // ResidualWnd tells Qt that it paints all its pixels itself, so without this fill the old
    // picture would show through.
    painter.fillRect(client, Qt::white);
    painter.setFont(PlotFont());
    if (m_series.Empty()) {
        painter.setPen(kText);
        const QString text = m_emptyText.isEmpty() ? Tr("No residuals to show.") : m_emptyText;
        painter.drawText(client.adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, text);
        painter.restore();
        return;
    }
    DrawFrame(painter, client);
    const QRect data = DataArea(client);
    // The labels of the frame lie in the margins, so only the points are clipped to the data area.
    // The inner save and restore also take back the antialiasing that DrawPoints turns on.
    painter.save();
    painter.setClipRect(data, Qt::IntersectClip);
    DrawPoints(painter, data);
    painter.restore();
    painter.restore();
}

void ResidualRenderer::DrawFrame(QPainter& painter, const QRect& client) const
{
    const QRect data = DataArea(client);
    const QFontMetricsF metrics(PlotFont());
    const double height = metrics.height();
    const double half = HalfRange();
    // Angles at the compass points and between them; other abscissas and
    // the residuals at nice steps.
    AxisTicks xTicks;
    if (m_series.figure == Line) {
        xTicks = NiceTicks(m_series.alongLow, m_series.alongHigh, std::max(2, data.width() / 60));
    } else {
        // One tick more than there are steps, so that the full turn is spanned: 9 ticks at 45
        // degrees, or 5 at 90 where the data are narrower than 360 pixels.
        xTicks.step = data.width() >= 360 ? 45.0 : 90.0;
        xTicks.count = int(360.0 / xTicks.step) + 1;
    }
    const AxisTicks yTicks = NiceTicks(-half, half, std::max(2, data.height() / 50));

    painter.setPen(QPen(kGrid, 1));
    for (int i = 0; i < xTicks.count; ++i) {
        const int x = Truncate(Map(client, xTicks.Value(i), 0).x());
        painter.drawLine(x, data.top(), x, data.bottom());
    }
    for (int i = 0; i < yTicks.count; ++i) {
        const int y = Truncate(Map(client, m_series.alongLow, yTicks.Value(i)).y());
        painter.drawLine(data.left(), y, data.right(), y);
    }
    painter.setPen(QPen(kZeroLine, 1));
    const int zero = Truncate(Map(client, m_series.alongLow, 0.0).y());
    painter.drawLine(data.left(), zero, data.right(), zero);
    if (m_series.sigma > 0.0) {
        QPen dashed(kSigmaLine, 1, Qt::DashLine);
        painter.setPen(dashed);
        for (const double at : {3.0 * m_series.sigma, -3.0 * m_series.sigma}) {
            const int y = Truncate(Map(client, m_series.alongLow, at).y());
            painter.drawLine(data.left(), y, data.right(), y);
        }
    }

    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(Qt::NoBrush);
    // drawRect covers one pixel more than the rectangle's width and height, so with the corner
    // moved out by one the frame runs just outside the data on all four sides, where the clipped
    // points cannot cover it.
    painter.drawRect(data.adjusted(-1, -1, 0, 0));
    painter.setPen(kText);
    for (int i = 0; i < xTicks.count; ++i) {
        const int x = Truncate(Map(client, xTicks.Value(i), 0).x());
        painter.drawLine(x, data.bottom() + 1, x, data.bottom() + kTickLength);
        const QString label = xTicks.Label(i);
        const double width = metrics.horizontalAdvance(label) + 2;
        painter.drawText(QRectF(x - width / 2, data.bottom() + kTickLength + 2, width, height), Qt::AlignCenter,
                         label);
    }
    for (int i = 0; i < yTicks.count; ++i) {
        const int y = Truncate(Map(client, m_series.alongLow, yTicks.Value(i)).y());
        painter.drawLine(data.left() - kTickLength, y, data.left() - 1, y);
        // Upright, as the plot's y labels are, so that long numbers take
        // one line's width of the margin.
        const QString label = yTicks.Label(i);
        const double width = metrics.horizontalAdvance(label) + 2;
        painter.save();
        painter.translate(data.left() - kTickLength - 2 - height / 2, y);
        painter.rotate(-90);
        painter.drawText(QRectF(-width / 2, -height / 2, width, height), Qt::AlignCenter, label);
        painter.restore();
    }
    const double below = data.bottom() + kTickLength + 2 + height;
    painter.drawText(QRectF(data.left(), below, data.width(), client.bottom() - below), Qt::AlignCenter,
                     AlongAxisTitle(m_series.figure));
    painter.save();
    painter.translate(client.left() + height / 2 + 2, data.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-data.height() / 2.0, -height / 2, data.height(), height), Qt::AlignCenter,
                     ResidualAxisTitle(m_series.figure, m_series.method));
    painter.restore();
    painter.drawText(QRectF(data.left(), client.top(), data.width(), data.top() - client.top() - 2),
                     Qt::AlignRight | Qt::AlignVCenter, Caption());
}

void ResidualRenderer::DrawPoints(QPainter& painter, const QRect& data) const
{
    const std::vector<double>& along = m_series.along;
    const std::vector<double>& residuals = *m_series.residuals;
    // A point up to 2 pixels outside the data is still taken, as its 3 x 3 dot may reach in; the
    // clip set by Paint cuts off the rest.
    const QRect reach = data.adjusted(-2, -2, 2, 2);
    const std::size_t width = std::size_t(reach.width());
    const std::size_t pixels = width * std::size_t(reach.height());
    // The mapping of Map with its parts worked out once.
    const double span = m_series.alongHigh - m_series.alongLow;
    const double half = HalfRange();
    const double sx = (data.width() - 1) / span;
    const double sy = (data.height() - 1) / (2.0 * half);
    // All dots look alike: the points only find the pixels they land on,
    // on the pool, and each pixel is drawn once after.
    const std::unique_ptr<std::atomic<std::uint8_t>[]> landed(new std::atomic<std::uint8_t>[pixels]);
    for (std::size_t p = 0; p < pixels; ++p)
        landed[p].store(0, std::memory_order_relaxed);
    Shared(along.size(), [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const double s = along[i];
            const double r = residuals[i];
            if (!std::isfinite(s) || !std::isfinite(r))
                continue;
            const int x = data.left() + Truncate((s - m_series.alongLow) * sx);
            const int y = data.top() + Truncate((half - r) * sy);
            if (!reach.contains(x, y))
                continue;
            // Threads may race for one pixel, but all of them store the same 1, so the result does
            // not depend on which comes first.
            std::atomic<std::uint8_t>& seen =
                landed[std::size_t(y - reach.top()) * width + std::size_t(x - reach.left())];
            // Reading first keeps the threads off the shared cache lines.
            if (seen.load(std::memory_order_relaxed) == 0)
                seen.store(1, std::memory_order_relaxed);
        }
    });
    // Residuals scatter over the whole area, so that a hundred thousand
    // pixels may be hit: their 3 x 3 dots are set straight into one image,
    // which is drawn at once, instead of as many rectangles.
    QImage dots(reach.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; cleared to transparent, it lets the grid and the dashed
    // lines show between the dots.
    dots.fill(Qt::transparent);
    // kDot is opaque, so its plain value is also its premultiplied one; a translucent colour would
    // have to be premultiplied before it is written to this format.
    const QRgb colour = kDot.rgba();
    const int w = reach.width();
    const int h = reach.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (landed[std::size_t(y) * width + std::size_t(x)].load(std::memory_order_relaxed) == 0)
                continue;
            for (int row = std::max(y - 1, 0); row <= std::min(y + 1, h - 1); ++row) {
                auto* line = reinterpret_cast<QRgb*>(dots.scanLine(row));
                for (int column = std::max(x - 1, 0); column <= std::min(x + 1, w - 1); ++column)
                    line[column] = colour;
            }
        }
    }
    painter.drawImage(reach.topLeft(), dots);

    // The outlier test's flagged points as the plot marks them.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kBlack, 1));
    painter.setBrush(kFlagged);
    for (const std::size_t i : m_series.flagged) {
        // Flagged indexes are not checked when the series is made, so one past the end is skipped
        // here, as is a point without a finite position or residual.
        if (i >= along.size() || !std::isfinite(along[i]) || !std::isfinite(residuals[i]))
            continue;
        // Unlike the dots, the diamond is not truncated to a pixel; the added half moves it from a
        // pixel's corner to its middle.
        const QPointF c(data.left() + (along[i] - m_series.alongLow) * sx + 0.5,
                        data.top() + (half - residuals[i]) * sy + 0.5);
        const double d = kFlaggedRadius;
        const QPointF diamond[4] = {c + QPointF(0, -d), c + QPointF(d, 0), c + QPointF(0, d), c + QPointF(-d, 0)};
        painter.drawPolygon(diamond, 4);
    }
}
