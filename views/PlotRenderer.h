#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

#include "engine/ConfidenceRegion.h"
#include "engine/FitShape.h"
#include "engine/LineBearing.h"
#include "views/PlotAxes.h"
#include "views/SharedValues.h"

class FitResult;
class QPainter;

// A client rectangle the way the plot's coordinate rules count: right and
// bottom lie one past the last pixel, so a 400 x 300 area is (0, 0, 400, 300)
// and its centre (200, 150).
struct PlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static PlotRect From(const QRect& rect)
    {
        return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The picture of the plot without a widget: the provisional points in red,
// each with its residual vector in green (exaggerated), the fitted figure in
// black and the adjusted points in blue, on one scale for both axes so that
// circles stay round. A frame around the data carries ticks at round world
// values with their labels, the axis titles and a light grid; the lines
// x = 0 and y = 0 are drawn darker where they are in view, and a legend in
// the corner that hides the least names what is drawn. The plot window
// draws it on screen; the export, the print and the command-line front end
// into files.
//
// World y grows upward, client y downward; the centre of the world extent
// lands on the centre of the data area (the client rectangle less the
// frame's margins, see DataArea).
class PlotRenderer {
public:
    PlotRenderer();

    // Extent (-1, -1) ... (1, 1) on `client`.
    void Reset(const QRect& client);

    // Takes copies of the points (x and y interleaved) and of the figure's
    // parameters, in the order the adjustment produces them: line gradient
    // and y-intercept; circle centre and radius; ellipse centre, semi-axes
    // and rotation in radians. Empty `adjusted` and `parameters` mean no
    // successful adjustment. The extent becomes the box around all points
    // (around them and the square (-1, -1) ... (1, 1) when `adjusted` is
    // empty), widened by 5 %.
    void SetData(FitShape figure, const std::vector<double>& provisional,
                 const std::vector<double>& adjusted, const std::vector<double>& parameters,
                 const QRect& client);
    // The same with copies that the plot may share with other views; it
    // reads them until the next SetData. Null stands for an empty sequence.
    void SetSharedData(FitShape figure, SharedValues provisional, SharedValues adjusted,
                       const std::vector<double>& parameters, const QRect& client);

    // Keeps the extent and fits it to a new client size.
    void Resize(const QRect& client);

    // ---- Zooming and panning
    // The view starts fitted: the extent and the scale rule above place the
    // picture. Zooming or panning replaces them by a centre and a scale of
    // the user's, which new data and new sizes keep, until ZoomToFit goes
    // back to the rule.
    //
    // Multiplies the scale by `factor` (clamped to a range around the
    // fitted scale), keeping the world point under `position` where it is.
    void ZoomAt(const QPoint& position, double factor);
    // Moves the picture by `delta` client pixels.
    void Pan(const QPoint& delta);
    void ZoomToFit();
    bool IsFitted() const { return m_fitted; }
    // The world point at the client centre, and the client pixels per
    // world unit, in the current view.
    double CentreX() const;
    double CentreY() const;
    double ViewScale() const;

    // Rings the provisional points with these indexes, until the next
    // SetData.
    void SetHighlighted(std::vector<std::size_t> points);
    const std::vector<std::size_t>& Highlighted() const { return m_highlighted; }

    // Marks the provisional points with these indexes as flagged by the
    // outlier test: a large magenta diamond outlined in black over
    // everything else, until the next SetData.
    void SetFlagged(std::vector<std::size_t> points);
    const std::vector<std::size_t>& Flagged() const { return m_flagged; }

    // Marks the provisional points with these indexes as rejected by the
    // robust estimation: a grey cross under the flagged marks, until the
    // next SetData.
    void SetRejected(std::vector<std::size_t> points);
    const std::vector<std::size_t>& Rejected() const { return m_rejected; }
    // Marks the points left out of the fit by the user: an open grey
    // square, until the next SetData.
    void SetExcluded(std::vector<std::size_t> points);
    const std::vector<std::size_t>& Excluded() const { return m_excluded; }

    // The integer client position of a world point, truncating toward zero,
    // in the current view.
    QPoint WorldToClient(double x, double y) const;
    // The world position of a client pixel.
    QPointF ClientToWorld(const QPoint& position) const;

    // Draws the whole picture into `client`, which is also the clip.
    void Paint(QPainter& painter, const QRect& client) const;

    // The part of `client` the data is drawn in and the coordinate rules
    // map to: all of it when it is too small for a frame.
    static QRect DataArea(const QRect& client);

    // ---- Residual vectors
    // Each is drawn from a provisional point toward its adjusted position,
    // `factor` times as long; 0 draws none, and kAutomaticResidualScale
    // (the default, also any other value that is not a positive number)
    // makes the longest about a tenth of the fitted view. Kept through new
    // data. Vectors shorter than half a pixel are left out.
    static constexpr double kAutomaticResidualScale = -1.0;
    void SetResidualScale(double factor);
    // The factor the vectors are drawn with: 0 when there are none.
    double ResidualScale() const;

    // ---- Confidence regions
    // The centre's confidence ellipse (a circle's or an ellipse's) or the
    // line's confidence band, a dashed outline over a light fill beneath the
    // points, named in the legend; until the next SetData. One that is not
    // valid draws nothing.
    void SetConfidence(const ConfidenceEllipse& ellipse, const ConfidenceBand& band);
    const ConfidenceEllipse& ConfidenceEllipseShown() const { return m_confidenceEllipse; }
    const ConfidenceBand& ConfidenceBandShown() const { return m_confidenceBand; }
    // The region to draw: a valid one that suits the figure.
    bool HasConfidence() const;

    // ---- A line in any direction
    // The line drawn from its bearing and a point on it rather than from
    // the gradient and the intercept, so that a line running north-south
    // (which has neither) is drawn too; until the next SetData. None draws
    // the line from the parameters, as the condition method's always is.
    void SetLine(const std::optional<LineBearing>& line);
    const std::optional<LineBearing>& LineShown() const { return m_line; }
    // What SetLine takes for `result`: the orthogonal method's solved
    // line's bearing; none otherwise.
    static std::optional<LineBearing> LineOf(const FitResult& result);

    // ---- The frame
    struct TickLabel {
        QRectF rect;
        QString text;
        double value = 0.0;
        // A label of the y axis, written upward.
        bool vertical = false;
    };
    // The tick labels drawn on `client`: every one whole inside it, none
    // overlapping another, as many as fit at round steps.
    std::vector<TickLabel> TickLabels(const QRect& client) const;
    // The texts of the legend, one an entry, in order; empty without
    // anything to name.
    std::vector<QString> LegendTexts() const;
    // Where the legend goes on `client`: a corner of the data area, the one
    // that hides the fewest points and the least of the figure. Empty when
    // there is no legend or no room for it.
    QRect LegendArea(const QRect& client) const;

    FitShape Figure() const { return m_figure; }
    const std::vector<double>& Provisional() const { return *m_provisional; }
    const std::vector<double>& Adjusted() const { return *m_adjusted; }
    const std::vector<double>& Parameters() const { return m_parameters; }
    double XMin() const { return m_xMin; }
    double YMin() const { return m_yMin; }
    double XMax() const { return m_xMax; }
    double YMax() const { return m_yMax; }
    const PlotRect& ClientRect() const { return m_clientRect; }
    const PlotRect& DataRect() const { return m_dataRect; }
    double Scale() const { return m_scale; }
    bool HasPoints() const { return m_hasPoints; }

private:
    void SetClient(const QRect& client);
    void ApplyScaleRule();
    // Client position as doubles, before truncation.
    QPointF Map(double x, double y) const;
    // The truncated client position without the int range: a huge circle's
    // bounding box reaches far beyond any screen but must keep its shape.
    QPointF MapTruncated(double x, double y) const;
    void DrawMarks(QPainter& painter, const std::vector<double>& points, const QRect& clip) const;
    void DrawFigure(QPainter& painter) const;
    // The provisional points with their residual vectors.
    void DrawObserved(QPainter& painter, const QRect& clip) const;
    void DrawVectors(QPainter& painter, const QRect& clip, double factor) const;
    // The ticks of both axes on `client` and the labels that fit.
    struct FrameLayout {
        AxisTicks x;
        AxisTicks y;
        std::vector<TickLabel> labels;
    };
    FrameLayout LayOutFrame(const QRect& client) const;
    // The client position of tick `value` along x, or along y.
    int TickX(double value) const;
    int TickY(double value) const;
    void DrawGrid(QPainter& painter, const QRect& data, const FrameLayout& layout) const;
    void DrawAxes(QPainter& painter, const QRect& client, const FrameLayout& layout) const;
    void DrawLegend(QPainter& painter, const QRect& client) const;
    // How many points and how much of the figure lie in `area`, from a
    // sample of them.
    int Coverage(const QRectF& area) const;
    bool HasFigure() const;
    // A line set by SetLine that can be drawn, and its world ends across
    // the view, far enough beyond the data area that clipping cuts them.
    bool HasBearingLine() const;
    bool BearingLineEnds(QPointF& a, QPointF& b) const;
    // The line a-b (client positions) cut to reach and drawn.
    void DrawClientLine(QPainter& painter, QPointF a, QPointF b) const;
    // Flagged or highlighted indexes that name a point.
    bool AnyPointIn(const std::vector<std::size_t>& indexes) const;
    void DrawHighlights(QPainter& painter, const QRect& clip) const;
    // The client position of given point i, when it is a point with finite
    // coordinates that lands within reach.
    bool MarkedPointAt(std::size_t i, const QRect& reach, QPoint& at) const;
    void DrawFlagged(QPainter& painter, const QRect& clip) const;
    void DrawConfidence(QPainter& painter, const QRect& data) const;
    void DrawRejected(QPainter& painter, const QRect& clip) const;
    void DrawExcluded(QPainter& painter, const QRect& clip) const;
    // The view as a world point that lands PanX, PanY pixels from the
    // client centre, and its scale: the extent's centre, no pan and the
    // rule's scale while fitted.
    double AnchorX() const;
    double AnchorY() const;
    int PanX() const;
    int PanY() const;

    FitShape m_figure = Line;
    // Never null.
    SharedValues m_provisional;
    SharedValues m_adjusted;
    std::vector<double> m_parameters;
    double m_xMin = -1.0;
    double m_yMin = -1.0;
    double m_xMax = 1.0;
    double m_yMax = 1.0;
    PlotRect m_clientRect;
    PlotRect m_dataRect;
    double m_residualScale = kAutomaticResidualScale;
    double m_maxResidual = 0.0;
    double m_scale = 1.0;
    bool m_hasPoints = false;

    bool m_fitted = true;
    double m_viewX = 0.0;
    double m_viewY = 0.0;
    double m_viewScale = 1.0;
    int m_panX = 0;
    int m_panY = 0;
    std::vector<std::size_t> m_highlighted;
    std::vector<std::size_t> m_flagged;
    ConfidenceEllipse m_confidenceEllipse;
    ConfidenceBand m_confidenceBand;
    std::vector<std::size_t> m_rejected;
    std::vector<std::size_t> m_excluded;
    std::optional<LineBearing> m_line;
};
