#pragma once

#include <QFrame>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/FitShape.h"
#include "views/PlotRenderer.h"

// The plot on the main form: draws a PlotRenderer's picture inside a sunken
// frame and turns clicks into requests, in world coordinates, to add a
// point (left button) or to remove the point nearest to it (right button).
// It never changes the points itself.
//
// The mouse wheel zooms around the pointer and dragging with the middle
// button pans; ZoomToFit returns to the picture the scale rule gives. While
// the pointer moves over the plot its world position is announced.
class PlotWnd : public QFrame {
    Q_OBJECT

public:
    explicit PlotWnd(QWidget* parent = nullptr);

    // Extent (-1, -1) ... (1, 1) on the current size, so that a click before
    // any data maps the centre to (0, 0). Does not repaint.
    void Reset();

    // Replaces everything drawn (see PlotRenderer::SetData) and repaints.
    void SetData(FitShape figure, const std::vector<double>& provisional,
                 const std::vector<double>& adjusted, const std::vector<double>& parameters);
    // The same with copies shared with other views (see PlotRenderer).
    void SetSharedData(FitShape figure, SharedValues provisional, SharedValues adjusted,
                       const std::vector<double>& parameters);

    const PlotRenderer& Renderer() const { return m_renderer; }

    void ZoomToFit();
    // The picture as it is shown, on a client area of PictureSize() with
    // its top left at (0, 0): for files and paper.
    PlotRenderer Picture() const;
    QSize PictureSize() const;
    // Rings the points with these indexes (into the provisional points)
    // until the next SetData.
    void SetHighlighted(std::vector<std::size_t> points);
    // Marks the points the outlier test flagged (see PlotRenderer), until
    // the next SetData.
    void SetFlagged(std::vector<std::size_t> points);
    // Marks the points the robust estimation rejected, likewise.
    void SetRejected(std::vector<std::size_t> points);
    // Marks the points left out of the fit, likewise.
    void SetExcluded(std::vector<std::size_t> points);
    // Draws the line from its bearing (see PlotRenderer::SetLine), likewise.
    void SetLine(const std::optional<LineBearing>& line);
    // How much the residual vectors are exaggerated (see PlotRenderer),
    // kept through new data; repaints.
    void SetResidualScale(double factor);
    // The confidence region drawn (see PlotRenderer), until the next
    // SetData; repaints.
    void SetConfidence(const ConfidenceEllipse& ellipse, const ConfidenceBand& band);

    QSize sizeHint() const override;

    // The residuals the point tip shows, with `decimals` decimals like the
    // grid, one per provisional point; kept until the next call.
    void SetPointResiduals(int decimals, SharedValues residuals);
    // The names the point tip gives the points, one per provisional point;
    // null or shorter: their numbers. Kept until the next call.
    void SetPointNames(std::shared_ptr<const std::vector<std::string>> names);
    // The tip for the pointer at a client position: the name, x, y and
    // residual of the observed point drawn nearest to it, within a few
    // pixels; empty where there is none.
    QString PointToolTip(const QPoint& position) const;

signals:
    // Emitted synchronously from the mouse press; the receiver may call
    // SetData before it returns.
    void addObservationRequested(double x, double y);
    void removeObservationRequested(double x, double y);
    // The world position under the pointer, and the world size of a pixel
    // there; pointerLeft when it leaves the plot.
    void pointerMoved(double x, double y, double pixelSize);
    void pointerLeft();
    // The view was zoomed, panned or fitted.
    void viewChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AnnouncePointer(const QPointF& position);

    PlotRenderer m_renderer;
    SharedValues m_residuals;
    std::shared_ptr<const std::vector<std::string>> m_names;
    int m_decimals = 6;
    bool m_panning = false;
    QPoint m_panFrom;
};
