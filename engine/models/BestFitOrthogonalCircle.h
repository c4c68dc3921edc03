#pragma once

#include <cmath>

#include "engine/FigureTable.h"
#include "engine/models/OrthogonalGeometry.h"
#include "engine/models/RowModel.h"
#include "engine/weighted/GaussHelmert.h"

struct OrthogonalCircleFrame {
    double unknowns[3] = {0, 0, 0};  // centre x, centre y, radius
    // A precision per point, or null for equal precision.
    const PointPrecision* precision = nullptr;
};

// The circle fitted by orthogonal distances: both coordinates of every point
// are observed with equal precision, and the centre and radius minimise the
// sum of squared distances |x - centre| - r of the points from the circle.
// Each point's condition is that signed distance (positive outside), its
// design row the distance's derivatives, weight 1; its adjusted point the
// nearest point of the circle. The start is Taubin's algebraic fit, which
// needs no provisional extents and cannot collapse; points on a straight
// line determine no circle and end in "No solution.". The steps are damped
// (BestFit::dampsSteps); on a short arc the start's mirror image across the
// chord is tried too, and a circle that grows without bound (points nearly
// on a straight line) ends in Unbounded.
class BestFitOrthogonalCircle : public RowModel<BestFitOrthogonalCircle, kFigures[Circle].unknownCount, OrthogonalCircleFrame> {
public:
    explicit BestFitOrthogonalCircle(std::ostream& report);

    // The row kernel (see RowModel.h).
    OrthogonalCircleFrame MakeFrame(const Matrix& unknowns) const
    {
        return {{unknowns(0, 0), unknowns(1, 0), unknowns(2, 0)}, Options().precision};
    }

    void Row(const OrthogonalCircleFrame& f, std::size_t i, double x, double y, EquationRow<3>& row) const
    {
        DistanceRow d;
        CircleDistance(f.unknowns, x, y, d);
        if (f.precision != nullptr) {
            WeightedRow<3>(CircleCondition{f.unknowns}, x, y, f.precision->Covariance(i), row);
        } else {
            for (int k = 0; k < 3; ++k)
                row.a[k] = d.derivatives[k];
            row.l = -d.distance;
            row.p = 1;
        }
        row.lScale = std::fabs(d.distance) + 2 * std::fabs(f.unknowns[2]);
    }

    double MisclosureAt(const OrthogonalCircleFrame& f, double x, double y) const
    {
        DistanceRow d;
        CircleDistance(f.unknowns, x, y, d);
        return d.distance;
    }

    // The adjusted point is the nearest point of the final circle (in the
    // metric of the point's covariance, when it has one).
    void Correction(const OrthogonalCircleFrame&, const OrthogonalCircleFrame& final, std::size_t i, double x,
                    double y, const EquationRow<3>&, double, double& cx, double& cy) const
    {
        DistanceRow d;
        CircleDistance(final.unknowns, x, y, d);
        if (final.precision != nullptr)
            CircleCondition{final.unknowns}.Foot(x, y, final.precision->Covariance(i), d.footX, d.footY);
        cx = d.footX - x;
        cy = d.footY - y;
    }

    // Beyond this many times the points' extent the radius is taken to grow
    // without bound: the sagitta of such an arc is below a 10^-4.6 part of
    // its chord, where the best circle and the straight line cannot differ.
    static constexpr double kUnboundedFactor = 1e4;
    // At the iteration limit, a figure beyond this many times the extent
    // that grew by half over the last half of the iterations counts as
    // growing without bound too.
    static constexpr double kStillGrowingFactor = 10;

protected:
    void SetProvisionals() override;
    void Normalise() override;
    void AlternativeStarts(std::vector<Matrix>& starts) override;
    std::string UnboundedReason(const Matrix* earlier) const override;

private:
    StartValues m_start;
};
