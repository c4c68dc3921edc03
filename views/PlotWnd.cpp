#include "views/PlotWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

PlotWnd::PlotWnd(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The picture covers the whole client area; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlotWnd::Reset()
{
    m_renderer.Reset(contentsRect());
}

void PlotWnd::SetData(FitShape figure, const std::vector<double>& provisional,
                      const std::vector<double>& adjusted, const std::vector<double>& parameters)
{
    m_renderer.SetData(figure, provisional, adjusted, parameters, contentsRect());
    update();
}

QSize PlotWnd::sizeHint() const
{
    return QSize(400, 380);
}

void PlotWnd::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    m_renderer.Paint(painter, contentsRect());
}

void PlotWnd::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    event->accept();
    // The pixel under the cursor, as the coordinate rules count pixels.
    const QPointF at = event->position();
    const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
    const QPointF world = m_renderer.ClientToWorld(pixel);
    // The receiver may refill this plot; nothing here is used after it.
    if (button == Qt::LeftButton)
        emit addObservationRequested(world.x(), world.y());
    else
        emit removeObservationRequested(world.x(), world.y());
}

void PlotWnd::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The form can be resized: keep the extent and fit it to the new size,
    // or the picture would sit off-centre at the old scale.
    m_renderer.Resize(contentsRect());
}
