#pragma once

#include <QPointF>
#include <QRect>
#include <QString>

#include <cstddef>
#include <vector>

#include "engine/FitOptions.h"
#include "engine/FitShape.h"
#include "views/SharedValues.h"

class QPainter;

// What the residual view plots: each point's signed residual against where
// it lies on the figure, the angle around the centre in degrees (0 to 360,
// counted from the x axis) for a circle or an ellipse, the position along a
// line (the distance from the line's point at x = 0, positive toward
// growing x). The residual is FitResult::Residuals(): the orthogonal
// distance for the orthogonal method, the condition's own residual (a
// length, a squared length or a length to the fourth power) for the
// condition method; ResidualAxisTitle names it with its unit.
struct ResidualSeries {
    FitShape figure = Line;
    FitMethod method = FitMethod::Condition;
    // One abscissa a point; not a number where the point has none.
    std::vector<double> along;
    SharedValues residuals;
    // The a posteriori standard deviation of unit weight, in the residuals'
    // units: the dashed lines lie at ±3 of it. 0 draws none.
    double sigma = 0;
    std::vector<std::size_t> flagged;
    // The abscissa's range and the largest |residual| that is finite.
    double alongLow = 0;
    double alongHigh = 1;
    double largest = 0;

    bool Empty() const { return along.empty(); }
};

// The series of `points` (x and y interleaved) and their residuals for the
// figure's parameters (see PlotRenderer::SetData; for a line optionally
// followed by its bearing and a point on it, which then give the positions
// along it); empty when the two do not pair up or there are no parameters.
ResidualSeries MakeResidualSeries(FitShape figure, FitMethod method, const std::vector<double>& points,
                                  const std::vector<double>& parameters, SharedValues residuals, double sigma,
                                  std::vector<std::size_t> flagged);

// The axis titles: the abscissa's, and the residual's with its unit.
QString AlongAxisTitle(FitShape figure);
QString ResidualAxisTitle(FitShape figure, FitMethod method);

// The picture of a series without a widget, drawn as the plot draws its
// points: each lands on a pixel first and what shares one is drawn once,
// so a million points cost one pass.
class ResidualRenderer {
public:
    void SetSeries(ResidualSeries series);
    // What to say where there is nothing to plot (the reason a fit failed).
    void SetEmptyText(QString text) { m_emptyText = std::move(text); }
    const ResidualSeries& Series() const { return m_series; }

    void Paint(QPainter& painter, const QRect& client) const;
    // The part of `client` the points are drawn in.
    static QRect DataArea(const QRect& client);
    // The client position of a series point (abscissa, residual) on
    // `client`, before truncation.
    QPointF Map(const QRect& client, double along, double residual) const;
    // The residual range shown, symmetric about 0.
    double HalfRange() const;
    // The caption above the points: what the dashed lines are.
    QString Caption() const;

private:
    void DrawFrame(QPainter& painter, const QRect& client) const;
    void DrawPoints(QPainter& painter, const QRect& data) const;

    ResidualSeries m_series;
    QString m_emptyText;
};
