#pragma once

#include <cmath>

#include "engine/FigureTable.h"
#include "engine/models/OrthogonalGeometry.h"
#include "engine/models/RowModel.h"

// What the orthogonal line's rows need of its unknowns: the gradient and the
// line's offset at the points' centroid (x0, y0), formed once per pass.
struct OrthogonalLineFrame {
    double m = 0;
    double c = 0;
    double x0 = 0;
    double y0 = 0;
    double offset = 0;  // m x0 + c - y0
};

// The straight line y = m x + c fitted by orthogonal (total least squares)
// regression: both coordinates of every point are observed with equal
// precision, and the unknowns minimise the sum of squared distances of the
// points from the line, measured at right angles to it. Each point's
// condition is its signed distance (m x + c - y) / sqrt(1 + m^2), positive
// below the line; its design row the distance's derivatives, weight 1; its
// adjusted point the foot of the perpendicular. Unknowns: gradient m,
// Y-intercept c. The start is the closed-form total-least-squares line, so
// the iteration only confirms it; a best line that is vertical has no
// gradient and ends in "No solution.".
class BestFitOrthogonalLine : public RowModel<BestFitOrthogonalLine, kFigures[Line].unknownCount, OrthogonalLineFrame> {
public:
    explicit BestFitOrthogonalLine(std::ostream& report);

    // The row kernel (see RowModel.h).
    OrthogonalLineFrame MakeFrame(const Matrix& unknowns) const
    {
        const double m = unknowns(0, 0);
        const double c = unknowns(1, 0);
        return {m, c, m_x0, m_y0, m * m_x0 + c - m_y0};
    }

    void Row(const OrthogonalLineFrame& f, std::size_t, double x, double y, EquationRow<2>& row) const
    {
        DistanceRow d;
        LineDistance(f.m, f.x0, f.y0, f.offset, x, y, d);
        row.a[0] = d.derivatives[0];
        row.a[1] = d.derivatives[1];
        row.l = -d.distance;
        row.p = 1;
        // The offset's rounding, a constant part of every distance, is the
        // level below which the intercept cannot be fixed.
        row.lScale = std::fabs(f.m * (x - f.x0)) + std::fabs(y - f.y0) + std::fabs(f.m * f.x0) +
                     std::fabs(f.c) + std::fabs(f.y0);
    }

    double MisclosureAt(const OrthogonalLineFrame& f, double x, double y) const
    {
        DistanceRow d;
        LineDistance(f.m, f.x0, f.y0, f.offset, x, y, d);
        return d.distance;
    }

    // The adjusted point is the foot of the perpendicular on the final line.
    void Correction(const OrthogonalLineFrame&, const OrthogonalLineFrame& final, std::size_t, double x, double y,
                    const EquationRow<2>&, double, double& cx, double& cy) const
    {
        DistanceRow d;
        LineDistance(final.m, final.x0, final.y0, final.offset, x, y, d);
        cx = d.footX - x;
        cy = d.footY - y;
    }

protected:
    void SetProvisionals() override;

private:
    // The centroid of the given points: the reference of the distances.
    double m_x0 = 0;
    double m_y0 = 0;
};
