// The plot's frame: the grid, the ticks with their labels, the axis titles
// and the legend.
#include "views/PlotRenderer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

#include "views/PlotDrawing.h"

using namespace plotdrawing;

namespace {

// Pixels a tick reaches out from the data area; the labels and axis titles are placed beyond it.
constexpr int kTickLength = 5;
// Between a tick's end and its label, and between neighbouring labels.
constexpr double kLabelGap = 2.0;
// Free pixels required between neighbouring labels of one axis; a closer pair makes LayOutLabels
// refuse the whole set.
constexpr double kLabelSpacing = 8.0;
// Kept free between the legend's box and the edges of the data area.
constexpr int kLegendInset = 6;
constexpr int kLegendPadding = 6;
constexpr int kSwatchWidth = 20;
// Points and figure positions that decide where the legend goes.
constexpr std::size_t kCoverageSamples = 4096;
// Positions tried along the figure, whatever its shape or size.
constexpr int kFigureSamples = 256;

// One value for each kind of legend row. Entries decides when a row appears and what it says,
// DrawSwatch how its sample looks, so a new mark needs work in both.
enum class LegendMark { Observed, Adjusted, Figure, Residuals, Confidence, Flagged, Selected, Rejected, Excluded };

// Mark and text travel together, so a row's sample cannot get out of step with its words.
struct LegendEntry {
    LegendMark mark;
    QString text;
};

// One axis's labels: as many ticks as fit along it, fewer until the labels
// that lie whole within [from, to] keep their distance. `place` turns a
// tick's pixel and its label's length along the axis into its rectangle.
std::vector<PlotRenderer::TickLabel> LayOutLabels(const AxisTicks& ticks, const std::function<double(double)>& pixelOf,
                                                  double from, double to, const QFontMetricsF& metrics,
                                                  const std::function<QRectF(double, double)>& place,
                                                  bool vertical)
{
    std::vector<PlotRenderer::TickLabel> labels;
    std::vector<std::pair<double, double>> spans;
    for (int i = 0; i < ticks.count; ++i) {
        const QString text = ticks.Label(i);
        const double length = metrics.horizontalAdvance(text);
        const double at = pixelOf(ticks.Value(i));
        // A label that would stick out is left out, but its tick stays in `ticks` and is still
        // drawn, without text.
        if (at - length / 2 < from || at + length / 2 > to)
            continue;
        spans.emplace_back(at - length / 2, at + length / 2);
        labels.push_back({place(at, length), text, ticks.Value(i), vertical});
    }
    // Pixels fall as values rise on the y axis, so the spans are sorted before neighbours are
    // compared.
    std::sort(spans.begin(), spans.end());
    // One pair too close empties the whole answer, which sends FittingTicks on to fewer ticks.
    // Labels 30 pixels long at 100 and 135 span 85 to 115 and 120 to 150; their gap of 5 is under
    // 8, so the set is refused.
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first - spans[i - 1].second < kLabelSpacing)
            return {};
    return labels;
}

// The ticks of [low, high] drawn along `length` pixels whose labels fit:
// the most there is room for, down to one; two labels or more where any
// step gives them, since one label alone gives no scale.
AxisTicks FittingTicks(double low, double high, double length,
                       const std::function<std::vector<PlotRenderer::TickLabel>(const AxisTicks&)>& layOut,
                       std::vector<PlotRenderer::TickLabel>& labels)
{
    // About one tick per 40 pixels: 400 pixels allow 11. The lower bound gives even a tiny axis a
    // try at two, the upper one limits the number of layouts tried.
    const int most = std::clamp(int(length / 40.0) + 1, 2, 60);
    AxisTicks single;
    std::vector<PlotRenderer::TickLabel> singleLabels;
    // Counting down from the densest choice means the first set with two labels is also the one
    // with the most ticks asked for.
    for (int wanted = most; wanted >= 1; --wanted) {
        const AxisTicks ticks = NiceTicks(low, high, wanted);
        if (ticks.count == 0)
            break;
        labels = layOut(ticks);
        if (labels.size() >= 2)
            return ticks;
        // The first set with a single label is remembered as the fallback, while the search goes
        // on for one with two.
        if (labels.size() == 1 && singleLabels.empty()) {
            single = ticks;
            singleLabels = labels;
        }
    }
    // `labels` still holds the last attempt here, so it is overwritten to match the ticks
    // returned; it ends up empty when no attempt left a label.
    labels = std::move(singleLabels);
    return single;
}

// Draws the sample of one legend row around `centre`, cut to whole pixels. Saving and restoring
// the painter lets each case change pen, brush and antialiasing without touching the rows that
// follow.
void DrawSwatch(QPainter& painter, LegendMark mark, const QPointF& centre)
{
    painter.save();
    const int x = int(centre.x());
    const int y = int(centre.y());
    switch (mark) {
    case LegendMark::Observed:
    case LegendMark::Adjusted:
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark == LegendMark::Observed ? kRed : kBlue);
        // The plot's own dot, 4 x 4 without its corners.
        painter.drawRect(x - 2, y - 1, 4, 2);
        painter.drawRect(x - 1, y - 2, 2, 4);
        break;
    case LegendMark::Figure:
    case LegendMark::Residuals:
        painter.setPen(QPen(mark == LegendMark::Figure ? kBlack : kResidual, 1));
        painter.drawLine(x - kSwatchWidth / 2, y, x + kSwatchWidth / 2, y);
        break;
    case LegendMark::Confidence:
        painter.setPen(ConfidencePen());
        painter.setBrush(kConfidenceFill);
        painter.drawRect(x - kSwatchWidth / 2, y - 4, kSwatchWidth, 8);
        break;
    case LegendMark::Flagged: {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(kBlack, 1));
        painter.setBrush(kFlagged);
        const double r = 5;
        // Half a pixel moves the centre from the pixel's corner to its middle, which keeps the
        // antialiased shape symmetric.
        const QPointF c(x + 0.5, y + 0.5);
        const QPointF diamond[4] = {c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0)};
        painter.drawPolygon(diamond, 4);
        break;
    }
    case LegendMark::Rejected:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(kRejected, 2));
        // The ends lie 4 either side of x + 0.5 and y + 0.5, so the cross too is centred on the
        // middle of the pixel.
        painter.drawLine(QPointF(x - 3.5, y - 3.5), QPointF(x + 4.5, y + 4.5));
        painter.drawLine(QPointF(x - 3.5, y + 4.5), QPointF(x + 4.5, y - 3.5));
        break;
    case LegendMark::Excluded:
        painter.setPen(QPen(kRejected, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(x - 4, y - 4, 9, 9);
        break;
    case LegendMark::Selected:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(kHighlight, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(x + 0.5, y + 0.5), 5, 5);
        break;
    }
    painter.restore();
}

} // namespace

// Gives the pixel column of a world x: its distance from the anchor times the scale, counted from
// the middle of the data rectangle after panning. With the middle at 200 and a scale of 2, a value
// 10 beyond the anchor lands on 220. Only the offset goes through Truncate, so a value far out of
// view saturates instead of overflowing.
int PlotRenderer::TickX(double value) const
{
    const int cx = (m_dataRect.left + m_dataRect.right) / 2 + PanX();
    return cx + Truncate((value - AnchorX()) * ViewScale());
}

// As TickX, but with the difference reversed, because pixel rows grow downward while y grows
// upward.
int PlotRenderer::TickY(double value) const
{
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2 + PanY();
    return cy + Truncate((AnchorY() - value) * ViewScale());
}

// Works back from the edges of the data area to the world ranges in view, then lets FittingTicks
// choose ticks and labels for each axis. DrawGrid and DrawAxes both take the result, so grid lines
// and ticks fall on the same pixels.
PlotRenderer::FrameLayout PlotRenderer::LayOutFrame(const QRect& client) const
{
    FrameLayout layout;
    const QRect data = DataArea(client);
    const double scale = ViewScale();
    // A data area as large as the client leaves no margin for a frame. The scale is a divisor
    // below, and the negated test also catches NaN.
    if (data == client || !(scale > 0.0) || !std::isfinite(scale))
        return layout;
    const QFontMetricsF metrics(PlotFont());
    const double height = metrics.height();
    const PlotRect area = PlotRect::From(data);
    const int cx = (m_dataRect.left + m_dataRect.right) / 2 + PanX();
    const int cy = (m_dataRect.top + m_dataRect.bottom) / 2 + PanY();
    // The inverse of TickX. The area's right edge counts as one past its last column, hence the -1
    // on the next line. With cx at 200, a scale of 2 and the left edge at 50, the range starts 75
    // below the anchor.
    const double xLow = AnchorX() + (area.left - cx) / scale;
    const double xHigh = AnchorX() + (area.right - 1 - cx) / scale;
    // The lowest y belongs to the bottom row, so the edges change places compared with x.
    const double yLow = AnchorY() - (area.bottom - 1 - cy) / scale;
    const double yHigh = AnchorY() - (area.top - cy) / scale;

    std::vector<TickLabel> xLabels;
    layout.x = FittingTicks(xLow, xHigh, data.width(), [&](const AxisTicks& ticks) {
        // The half pixel centres the label on its tick. The limits are those of the client, not of
        // the data area, so a label may reach into the corner beside the axis.
        return LayOutLabels(
            ticks, [&](double v) { return TickX(v) + 0.5; }, client.left(), client.left() + client.width(), metrics,
            [&](double at, double length) {
                return QRectF(at - length / 2, area.bottom + kTickLength + kLabelGap, length, height);
            },
            false);
    }, xLabels);
    std::vector<TickLabel> yLabels;
    layout.y = FittingTicks(yLow, yHigh, data.height(), [&](const AxisTicks& ticks) {
        return LayOutLabels(
            ticks, [&](double v) { return TickY(v) + 0.5; }, client.top(), client.top() + client.height(), metrics,
            [&](double at, double length) {
                // This label will be turned, so its rectangle is one text line wide and as tall as
                // the text is long.
                return QRectF(area.left - kTickLength - kLabelGap - height, at - length / 2, height, length);
            },
            true);
    }, yLabels);
    layout.labels = std::move(xLabels);
    layout.labels.insert(layout.labels.end(), yLabels.begin(), yLabels.end());
    return layout;
}

// Lays the whole frame out anew on each call, so it costs as much as the layout for drawing.
std::vector<PlotRenderer::TickLabel> PlotRenderer::TickLabels(const QRect& client) const
{
    return LayOutFrame(client).labels;
}

void PlotRenderer::DrawGrid(QPainter& painter, const QRect& data, const FrameLayout& layout) const
{
    const PlotRect area = PlotRect::From(data);
    painter.setPen(QPen(kGrid, 1));
    // Lines in whole pixels include both their ends, so they stop at bottom - 1 and right - 1 to
    // stay off the frame.
    for (int i = 0; i < layout.x.count; ++i) {
        const int x = TickX(layout.x.Value(i));
        painter.drawLine(x, area.top, x, area.bottom - 1);
    }
    for (int i = 0; i < layout.y.count; ++i) {
        const int y = TickY(layout.y.Value(i));
        painter.drawLine(area.left, y, area.right - 1, y);
    }
    // The true axes, where they are in view, darker than the grid.
    painter.setPen(QPen(kZeroLine, 1));
    // The axes are tested against the area because zero need not be in view; a far one saturates
    // in Truncate and fails the test. Drawn after the grid, they cover a grid line at zero.
    const int zeroX = TickX(0.0);
    const int zeroY = TickY(0.0);
    if (zeroX >= area.left && zeroX < area.right)
        painter.drawLine(zeroX, area.top, zeroX, area.bottom - 1);
    if (zeroY >= area.top && zeroY < area.bottom)
        painter.drawLine(area.left, zeroY, area.right - 1, zeroY);
}

void PlotRenderer::DrawAxes(QPainter& painter, const QRect& client, const FrameLayout& layout) const
{
    const QRect data = DataArea(client);
    if (data == client)
        return;
    const PlotRect area = PlotRect::From(data);
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the width and height given, so it runs just
    // outside the data area on all four sides.
    painter.drawRect(area.left - 1, area.top - 1, data.width() + 1, data.height() + 1);
    for (int i = 0; i < layout.x.count; ++i) {
        const int x = TickX(layout.x.Value(i));
        // The tick's first pixel lies on the frame itself; with both ends included it is five
        // pixels long.
        painter.drawLine(x, area.bottom, x, area.bottom + kTickLength - 1);
    }
    for (int i = 0; i < layout.y.count; ++i) {
        const int y = TickY(layout.y.Value(i));
        painter.drawLine(area.left - kTickLength, y, area.left - 1, y);
    }

    const QFont font = PlotFont();
    painter.setFont(font);
    painter.setPen(kText);
    for (const TickLabel& label : layout.labels) {
        if (!label.vertical) {
            painter.drawText(label.rect, Qt::AlignCenter, label.text);
            continue;
        }
        // Written upward, so that a coordinate of many digits takes the
        // height of one line of the margin, not its width.
        painter.save();
        // With the origin at the label's centre, the turn leaves the label in place. The text
        // rectangle is then given around the origin with its sides swapped: one 15 wide and 40
        // tall is written as 40 by 15.
        painter.translate(label.rect.center());
        painter.rotate(-90);
        painter.drawText(QRectF(-label.rect.height() / 2, -label.rect.width() / 2, label.rect.height(),
                                label.rect.width()),
                         Qt::AlignCenter, label.text);
        painter.restore();
    }
    const double height = QFontMetricsF(font).height();
    // The title gets whatever height the margin has left below the labels.
    const double below = area.bottom + kTickLength + kLabelGap + height;
    painter.drawText(QRectF(area.left, below, data.width(), client.top() + client.height() - below),
                     Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("x"));
    // The y title stands upright in the strip left of the turned labels.
    const double left = area.left - kTickLength - kLabelGap - height;
    painter.drawText(QRectF(client.left(), area.top, left - client.left(), data.height()),
                     Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("y"));
}

// Tells whether there is a figure to draw: a line needs 2 parameters, a circle 3, an ellipse 5.
// The range of m_figure is tested first because it then serves as the index into kCount.
bool PlotRenderer::HasFigure() const
{
    static const int kCount[3] = {2, 3, 5};
    if (m_figure < Line || m_figure > Ellipse || int(m_parameters.size()) < kCount[m_figure])
        return false;
    // A line with a usable bearing passes even when its gradient and intercept are not finite, as
    // for one running north-south.
    if (HasBearingLine())
        return true;
    return std::all_of(m_parameters.begin(), m_parameters.end(), [](double v) { return std::isfinite(v); });
}

// Tells whether at least one index names an existing point, so that the legend has no row for a
// list of indexes that are all out of range.
bool PlotRenderer::AnyPointIn(const std::vector<std::size_t>& indexes) const
{
    // Coordinates are held as x, y pairs; a list of odd length counts as having no points.
    const std::size_t count = m_provisional->size() % 2 == 0 ? m_provisional->size() / 2 : 0;
    return std::any_of(indexes.begin(), indexes.end(), [count](std::size_t i) { return i < count; });
}

namespace {

// Builds the legend's rows in their fixed order. LegendTexts and DrawLegend pass the same
// conditions, and must go on doing so: the box is measured from one list and filled from the
// other.
std::vector<LegendEntry> Entries(const PlotRenderer& plot, bool figure, bool residuals, bool flagged, bool selected,
                                 bool rejected, bool excluded)
{
    std::vector<LegendEntry> entries;
    const std::vector<double>& provisional = plot.Provisional();
    const std::vector<double>& adjusted = plot.Adjusted();
    if (!provisional.empty() && provisional.size() % 2 == 0)
        entries.push_back({LegendMark::Observed, QStringLiteral("Observed points")});
    if (!adjusted.empty() && adjusted.size() % 2 == 0)
        entries.push_back({LegendMark::Adjusted, QStringLiteral("Adjusted points")});
    if (figure) {
        static const char* const kNames[3] = {"Fitted line", "Fitted circle", "Fitted ellipse"};
        // The index relies on `figure` coming from HasFigure, which has checked the range.
        entries.push_back({LegendMark::Figure, QString::fromLatin1(kNames[plot.Figure()])});
    }
    const double factor = plot.ResidualScale();
    if (residuals && factor > 0.0) {
        // A whole factor is written without decimals, 200 as "200"; others get up to six
        // significant digits, 2.5 as "2.5". From 1e15 on the short form is used, which keeps the
        // row from growing very wide.
        const QString times = factor == std::floor(factor) && factor < 1e15 ? QString::number(factor, 'f', 0)
                                                                             : QString::number(factor, 'g', 6);
        entries.push_back({LegendMark::Residuals, QStringLiteral("Residuals \u00d7 ") + times});
    }
    if (plot.HasConfidence())
        entries.push_back({LegendMark::Confidence, plot.Figure() == Line
                                                       ? QStringLiteral("95 % confidence band of the line")
                                                       : QStringLiteral("95 % confidence ellipse of the centre")});
    if (rejected)
        entries.push_back({LegendMark::Rejected, QStringLiteral("Rejected points")});
    if (excluded)
        entries.push_back({LegendMark::Excluded, QStringLiteral("Excluded points")});
    if (flagged)
        entries.push_back({LegendMark::Flagged, QStringLiteral("Flagged points")});
    if (selected)
        entries.push_back({LegendMark::Selected, QStringLiteral("Selected points")});
    return entries;
}

} // namespace

std::vector<QString> PlotRenderer::LegendTexts() const
{
    std::vector<QString> texts;
    for (const LegendEntry& entry : Entries(*this, HasFigure(), m_maxResidual > 0.0, AnyPointIn(m_flagged),
                                            AnyPointIn(m_highlighted), AnyPointIn(m_rejected),
                                            AnyPointIn(m_excluded)))
        texts.push_back(entry.text);
    return texts;
}

// Scores how much of the picture `area` would hide: the sampled points inside it plus the weighted
// positions of the figure. Zero means that none of the samples fell inside. LegendArea compares
// these scores between corners.
int PlotRenderer::Coverage(const QRectF& area) const
{
    int covered = 0;
    int sampled = 0;
    for (const std::vector<double>* points : {m_provisional.get(), m_adjusted.get()}) {
        const std::size_t count = points->size() / 2;
        // Up to 8191 points the stride is 1 and each is looked at; 10000 points give a stride of
        // 2, so 5000 are.
        const std::size_t stride = std::max<std::size_t>(1, count / kCoverageSamples);
        for (std::size_t i = 0; i < count; i += stride, ++sampled)
            covered += area.contains(Map((*points)[2 * i], (*points)[2 * i + 1])) ? 1 : 0;
    }
    if (!HasFigure())
        return covered;
    // The figure weighs as much as all the points together.
    const int weight = std::max(1, sampled / kFigureSamples);
    const std::vector<double>& p = m_parameters;
    const double scale = ViewScale();
    // The world x at both edges of the data rectangle, undoing the pan and scale that TickX
    // applies; a line given by gradient and intercept is sampled between them.
    const double x0 = AnchorX() + (m_dataRect.left - (m_dataRect.left + m_dataRect.right) / 2 - PanX()) / scale;
    const double x1 = AnchorX() + (m_dataRect.right - (m_dataRect.left + m_dataRect.right) / 2 - PanX()) / scale;
    QPointF from;
    QPointF to;
    // The bearing is preferred, since the gradient and intercept may not be numbers for such a
    // line.
    const bool bearing = HasBearingLine() && BearingLineEnds(from, to);
    for (int k = 0; k < kFigureSamples; ++k) {
        // Taking the middle of each step runs t from 1/512 to 511/512, so a closed curve does not
        // have its starting point counted twice.
        const double t = (k + 0.5) / kFigureSamples;
        QPointF at;
        if (bearing) {
            at = Map(from.x() + t * (to.x() - from.x()), from.y() + t * (to.y() - from.y()));
        } else if (m_figure == Line) {
            const double x = x0 + t * (x1 - x0);
            at = Map(x, p[0] * x + p[1]);
        } else {
            // A circle is handled as an ellipse with equal half axes and no turn, so one formula
            // serves both.
            const double angle = t * 6.283185307179586;
            const double a = p[2];
            const double b = m_figure == Circle ? p[2] : p[3];
            const double turn = m_figure == Circle ? 0.0 : p[4];
            const double u = a * std::cos(angle);
            const double v = b * std::sin(angle);
            // Turns the point on the unrotated ellipse by `turn`, then moves it to the centre held
            // in p[0] and p[1].
            at = Map(p[0] + u * std::cos(turn) - v * std::sin(turn), p[1] + u * std::sin(turn) + v * std::cos(turn));
        }
        // With 5000 points sampled each position counts 19, so a figure wholly inside scores 4864,
        // close to the points' total.
        covered += area.contains(at) ? weight : 0;
    }
    return covered;
}

// Finds the corner of the data area where the legend hides least. The result is empty when there
// are no rows or the box does not fit, and DrawLegend then draws nothing.
QRect PlotRenderer::LegendArea(const QRect& client) const
{
    const std::vector<QString> texts = LegendTexts();
    if (texts.empty())
        return {};
    const QFontMetricsF metrics(PlotFont());
    double widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The 3 is the gap between rows. DrawLegend computes the row height by the same formula; if
    // one changes alone, the rows no longer fit the box.
    const int row = int(std::ceil(metrics.height())) + 3;
    const int width = 3 * kLegendPadding + kSwatchWidth + int(std::ceil(widest));
    // The last row needs no gap after it: three rows of 16 give 12 + 48 - 3 = 57.
    const int height = 2 * kLegendPadding + row * int(texts.size()) - 3;
    const QRect data = DataArea(client).adjusted(kLegendInset, kLegendInset, -kLegendInset, -kLegendInset);
    if (width > data.width() || height > data.height())
        return {};
    // `right` and `bottom` are the left and top positions of a box pushed against those sides.
    const int right = data.left() + data.width() - width;
    const int bottom = data.top() + data.height() - height;
    // Top right first, where a plot's legend is looked for.
    const QRect corners[4] = {QRect(right, data.top(), width, height), QRect(data.left(), data.top(), width, height),
                              QRect(right, bottom, width, height), QRect(data.left(), bottom, width, height)};
    QRect best = corners[0];
    int least = Coverage(QRectF(best));
    // The search ends as soon as a corner hides nothing, and the strict comparison below lets the
    // earlier corner win a tie.
    for (int i = 1; i < 4 && least > 0; ++i) {
        const int covered = Coverage(QRectF(corners[i]));
        if (covered < least) {
            least = covered;
            best = corners[i];
        }
    }
    return best;
}

void PlotRenderer::DrawLegend(QPainter& painter, const QRect& client) const
{
    const QRect box = LegendArea(client);
    if (box.isEmpty())
        return;
    const std::vector<LegendEntry> entries =
        Entries(*this, HasFigure(), m_maxResidual > 0.0, AnyPointIn(m_flagged), AnyPointIn(m_highlighted),
                AnyPointIn(m_rejected), AnyPointIn(m_excluded));
    const QFont font = PlotFont();
    const QFontMetricsF metrics(font);
    const int row = int(std::ceil(metrics.height())) + 3;
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(QColor(255, 255, 255, 235));
    // The outline adds a pixel to the right and below, so the rectangle is made one smaller to
    // stay within the box.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setFont(font);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int top = box.top() + kLegendPadding + int(i) * row;
        const QPointF swatch(box.left() + kLegendPadding + kSwatchWidth / 2, top + metrics.height() / 2);
        DrawSwatch(painter, entries[i].mark, swatch);
        // DrawSwatch restores the pen it found, which on the first row is still the one for the
        // box's outline.
        painter.setPen(kText);
        // The rectangle is wider than the room left, but the box was sized for the widest text, so
        // the words end before its right padding.
        painter.drawText(QRectF(box.left() + 2 * kLegendPadding + kSwatchWidth, top, box.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, entries[i].text);
    }
}
