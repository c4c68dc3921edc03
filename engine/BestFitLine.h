#pragma once

#include <cmath>

#include "engine/FigureTable.h"
#include "engine/RowModel.h"

// What the line's equations need of its unknowns.
struct LineFrame {
    double m = 0;
    double c = 0;
};

// The straight line y = m * x + c. Only y is observed: x values are exact,
// residuals are vertical distances and adjustment moves points vertically.
// Unknowns: gradient m, Y-intercept c.
class BestFitLine : public RowModel<BestFitLine, kFigures[Line].unknownCount, LineFrame> {
public:
    explicit BestFitLine(std::ostream& report);

    // The row kernel (see RowModel.h).
    LineFrame MakeFrame(const Matrix& unknowns) const { return {unknowns(0, 0), unknowns(1, 0)}; }

    void Row(const LineFrame& f, std::size_t, double x, double y, Equation& row) const
    {
        row.a[0] = x;
        row.a[1] = 1;
        row.p = 1;
        // The product and sum first, then the difference from y.
        row.l = y - (f.m * x + f.c);
        row.lScale = std::fabs(y) + std::fabs(f.m * x) + std::fabs(f.c);
    }

    double MisclosureAt(const LineFrame& f, double x, double y) const { return y - (f.m * x + f.c); }

    // Points move vertically, by their residual.
    void Correction(const LineFrame&, const LineFrame&, std::size_t, double, double, const Equation&,
                    double v, double& cx, double& cy) const
    {
        cx = 0;
        cy = v;
    }

protected:
    void SetProvisionals() override;
    void PrintSolution(std::ostream& stream) override;
};
