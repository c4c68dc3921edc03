#pragma once

#include <cmath>

#include "engine/FigureTable.h"
#include "engine/models/OrthogonalGeometry.h"
#include "engine/models/RowModel.h"

struct OrthogonalEllipseFrame {
    double unknowns[5] = {0, 0, 0, 0, 0};  // xc, yc, a, b, t
    double s = 0;                          // sin t
    double c = 0;                          // cos t
};

// The ellipse fitted by orthogonal distances: both coordinates of every
// point are observed with equal precision, and the centre, the semi-axes and
// the rotation minimise the sum of squared distances of the points from the
// ellipse. Each point's condition is its signed distance (positive outside)
// to its foot point, the nearest point of the ellipse; its design row the
// distance's derivatives F_p / |F_x| at the foot point, weight 1; its
// adjusted point the foot point on the final ellipse. The start is the
// direct least-squares ellipse fit, which is an ellipse whatever the points;
// points it finds no ellipse for end in "No solution.". After convergence
// the unknowns are normalised as the condition model's are: a is the larger
// semi-axis, t lies in [0, 6.28318530718).
class BestFitOrthogonalEllipse : public RowModel<BestFitOrthogonalEllipse, kFigures[Ellipse].unknownCount, OrthogonalEllipseFrame> {
public:
    explicit BestFitOrthogonalEllipse(std::ostream& report);

    // The row kernel (see RowModel.h).
    OrthogonalEllipseFrame MakeFrame(const Matrix& unknowns) const
    {
        OrthogonalEllipseFrame f;
        for (int j = 0; j < 5; ++j)
            f.unknowns[j] = unknowns(j, 0);
        f.s = std::sin(f.unknowns[4]);
        f.c = std::cos(f.unknowns[4]);
        return f;
    }

    void Row(const OrthogonalEllipseFrame& f, std::size_t, double x, double y, EquationRow<5>& row) const
    {
        DistanceRow d;
        EllipseDistance(f.unknowns, f.s, f.c, x, y, d);
        for (int k = 0; k < 5; ++k)
            row.a[k] = d.derivatives[k];
        row.l = -d.distance;
        row.p = 1;
        row.lScale = std::fabs(d.distance) + std::fabs(f.unknowns[2]) + std::fabs(f.unknowns[3]);
    }

    double MisclosureAt(const OrthogonalEllipseFrame& f, double x, double y) const
    {
        DistanceRow d;
        EllipseDistance(f.unknowns, f.s, f.c, x, y, d);
        return d.distance;
    }

    // The adjusted point is the foot point on the final ellipse.
    void Correction(const OrthogonalEllipseFrame&, const OrthogonalEllipseFrame& final, std::size_t, double x,
                    double y, const EquationRow<5>&, double, double& cx, double& cy) const
    {
        DistanceRow d;
        EllipseDistance(final.unknowns, final.s, final.c, x, y, d);
        cx = d.footX - x;
        cy = d.footY - y;
    }

protected:
    void SetProvisionals() override;
    void Normalise() override;
};
