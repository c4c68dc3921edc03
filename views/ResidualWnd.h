#pragma once

#include <QFrame>

#include <cstddef>
#include <vector>

#include "engine/FitOptions.h"
#include "engine/FitShape.h"
#include "views/ResidualRenderer.h"

// The residual view on the tab beside the plot: each point's residual
// against its angle around the centre or its position along the line, with
// the ±3 s0 lines and the flagged points (see ResidualRenderer). The series
// is worked out when the view is next painted, so that a re-fit while
// another tab is in front costs nothing per point.
class ResidualWnd : public QFrame {
    Q_OBJECT

public:
    explicit ResidualWnd(QWidget* parent = nullptr);

    // Shares the points and the residuals; `emptyText` is shown where there
    // is nothing to plot.
    void SetData(FitShape figure, FitMethod method, SharedValues points, std::vector<double> parameters,
                 SharedValues residuals, double sigma, std::vector<std::size_t> flagged,
                 const QString& emptyText);

    // The series now, worked out if it is due.
    const ResidualRenderer& Renderer() const;

    QSize sizeHint() const override { return QSize(400, 380); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Inputs {
        FitShape figure = Line;
        FitMethod method = FitMethod::Condition;
        SharedValues points;
        std::vector<double> parameters;
        SharedValues residuals;
        double sigma = 0;
        std::vector<std::size_t> flagged;
    };
    mutable Inputs m_inputs;
    mutable bool m_due = false;
    mutable ResidualRenderer m_renderer;
};
