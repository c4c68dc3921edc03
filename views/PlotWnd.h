#pragma once

#include <QFrame>

#include <vector>

#include "engine/FitShape.h"
#include "views/PlotRenderer.h"

// The plot on the main form: draws a PlotRenderer's picture inside a sunken
// frame and turns clicks into requests, in world coordinates, to add a
// point (left button) or to remove the point nearest to it (right button).
// It never changes the points itself.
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

    const PlotRenderer& Renderer() const { return m_renderer; }

    QSize sizeHint() const override;

signals:
    // Emitted synchronously from the mouse press; the receiver may call
    // SetData before it returns.
    void addObservationRequested(double x, double y);
    void removeObservationRequested(double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlotRenderer m_renderer;
};
