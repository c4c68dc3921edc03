#pragma once

#include "engine/FigureTable.h"
#include "engine/PointPrecision.h"
#include "engine/models/ConditionWeight.h"
#include "engine/models/RowModel.h"

// What the circle's equations need of its unknowns.
struct CircleFrame {
    double a = 0;
    double b = 0;
    double r = 0;
    // A precision per point, or null for equal precision.
    const PointPrecision* precision = nullptr;
};

// The circle with centre (a, b) and radius r. Both coordinates of every point
// are observed; each point gives r^2 - (x - a)^2 - (y - b)^2 = 0, weighted by
// the reciprocal squared length of its gradient so that weighted residuals
// approximate squared radial distances. With a precision per point the
// weight is 1 / (g^T S g), g the condition's gradient with respect to the
// point at the current unknowns (the design row's first two elements) and S
// the point's covariance (ConditionWeight.h). Unknowns: a, b, r.
class BestFitCircle : public RowModel<BestFitCircle, kFigures[Circle].unknownCount, CircleFrame> {
public:
    explicit BestFitCircle(std::ostream& report);

    // The row kernel (see RowModel.h).
    CircleFrame MakeFrame(const Matrix& unknowns) const
    {
        return {unknowns(0, 0), unknowns(1, 0), unknowns(2, 0), Options().precision};
    }

    void Row(const CircleFrame& f, std::size_t i, double x, double y, Equation& row) const
    {
        const double dx = x - f.a;
        const double dy = y - f.b;
        row.a[0] = -2 * dx;
        row.a[1] = -2 * dy;
        row.a[2] = -2 * f.r;
        // A point on the centre gives an infinite weight; the driver turns
        // that into a "No solution." line.
        row.p = f.precision == nullptr ? 1 / (4 * (dx * dx + dy * dy))
                                       : ConditionWeight(row.a[0], row.a[1], f.precision->Covariance(i));
        row.l = f.r * f.r - dx * dx - dy * dy;
        row.lScale = f.r * f.r + dx * dx + dy * dy;
    }

    double MisclosureAt(const CircleFrame& f, double x, double y) const
    {
        return f.r * f.r - (x - f.a) * (x - f.a) - (y - f.b) * (y - f.b);
    }

    // The point moves by S g p v, along its gradient in the metric of S.
    void Correction(const CircleFrame& formed, const CircleFrame&, std::size_t i, double, double,
                    const Equation& row, double v, double& cx, double& cy) const
    {
        ConditionCorrection(formed.precision, i, row.a[0], row.a[1], row.p, v, cx, cy);
    }

protected:
    void SetProvisionals() override;
};
