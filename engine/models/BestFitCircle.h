#pragma once

#include "engine/FigureTable.h"
#include "engine/models/RowModel.h"

// What the circle's equations need of its unknowns.
struct CircleFrame {
    double a = 0;
    double b = 0;
    double r = 0;
};

// The circle with centre (a, b) and radius r. Both coordinates of every point
// are observed; each point gives r^2 - (x - a)^2 - (y - b)^2 = 0, weighted by
// the reciprocal squared length of its gradient so that weighted residuals
// approximate squared radial distances. Unknowns: a, b, r.
class BestFitCircle : public RowModel<BestFitCircle, kFigures[Circle].unknownCount, CircleFrame> {
public:
    explicit BestFitCircle(std::ostream& report);

    // The row kernel (see RowModel.h).
    CircleFrame MakeFrame(const Matrix& unknowns) const
    {
        return {unknowns(0, 0), unknowns(1, 0), unknowns(2, 0)};
    }

    void Row(const CircleFrame& f, std::size_t, double x, double y, Equation& row) const
    {
        const double dx = x - f.a;
        const double dy = y - f.b;
        row.a[0] = -2 * dx;
        row.a[1] = -2 * dy;
        row.a[2] = -2 * f.r;
        // A point on the centre gives an infinite weight; the driver turns
        // that into a "No solution." line.
        row.p = 1 / (4 * (dx * dx + dy * dy));
        row.l = f.r * f.r - dx * dx - dy * dy;
        row.lScale = f.r * f.r + dx * dx + dy * dy;
    }

    double MisclosureAt(const CircleFrame& f, double x, double y) const
    {
        return f.r * f.r - (x - f.a) * (x - f.a) - (y - f.b) * (y - f.b);
    }

protected:
    void SetProvisionals() override;
};
