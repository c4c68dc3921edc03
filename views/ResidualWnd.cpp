/*
 * Keeps the inputs of the latest fit and turns them into a series only when it is asked for.
 * SetData stores them and marks the series as due; the next call of Renderer, from paintEvent or
 * from outside, builds the series once and drops the inputs.
 */
#include "views/ResidualWnd.h"

#include <QPainter>

ResidualWnd::ResidualWnd(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ResidualWnd::SetData(FitShape figure, FitMethod method, SharedValues points, std::vector<double> parameters,
                          SharedValues residuals, double sigma, std::vector<std::size_t> flagged,
                          const QString& emptyText)
{
    m_inputs = {figure, method, std::move(points), std::move(parameters), std::move(residuals), sigma,
                std::move(flagged)};
    m_renderer.SetEmptyText(emptyText);
    m_due = true;
    update();
}

const ResidualRenderer& ResidualWnd::Renderer() const
{
    if (m_due) {
        // Without points an empty vector stands in, for which MakeResidualSeries returns an empty
        // series, so that the empty text is painted.
        static const std::vector<double> none;
        m_renderer.SetSeries(MakeResidualSeries(m_inputs.figure, m_inputs.method,
                                                m_inputs.points ? *m_inputs.points : none, m_inputs.parameters,
                                                m_inputs.residuals, m_inputs.sigma, std::move(m_inputs.flagged)));
        // The series holds what it needs; the rest goes.
        m_inputs = Inputs();
        m_due = false;
    }
    return m_renderer;
}

void ResidualWnd::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    Renderer().Paint(painter, contentsRect());
}
