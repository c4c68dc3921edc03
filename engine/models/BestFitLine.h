#pragma once

#include <cmath>

#include "engine/FigureTable.h"
#include "engine/PointPrecision.h"
#include "engine/models/RowModel.h"

// What the line's equations need of its unknowns.
struct LineFrame {
    double m = 0;
    double c = 0;
    // A precision per point, or null for equal precision.
    const PointPrecision* precision = nullptr;
};

// The straight line y = m * x + c. Only y is observed: x values are exact,
// residuals are vertical distances and adjustment moves points vertically.
// With a precision per point the condition's gradient with respect to the
// observations is that of y alone, 1, so a point weighs 1 / sy^2 and its sx
// plays no part. Unknowns: gradient m, Y-intercept c.
class BestFitLine : public RowModel<BestFitLine, kFigures[Line].unknownCount, LineFrame> {
public:
    explicit BestFitLine(std::ostream& report);

    // Points whose middle x lies further from 0 than kCentringRatio times
    // their spread in x have their normal equations solved about that middle
    // (see SetProvisionals), unless the spread is below kRoundingSpread times
    // the rounding level of the middle.
    static constexpr double kCentringRatio = 1e4;
    static constexpr double kRoundingSpread = 1e4;

    // The row kernel (see RowModel.h).
    LineFrame MakeFrame(const Matrix& unknowns) const
    {
        return {unknowns(0, 0), unknowns(1, 0), Options().precision};
    }

    void Row(const LineFrame& f, std::size_t i, double x, double y, Equation& row) const
    {
        row.a[0] = x;
        row.a[1] = 1;
        row.p = f.precision == nullptr ? 1.0 : 1 / (f.precision->sy[i] * f.precision->sy[i]);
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

    // The basis in which a line's normal equations are solved for its
    // gradient and its intercept at x = x0 (x - x0 in place of x), for
    // SolveInBasis: the same equations in exact arithmetic, but well
    // conditioned when x0 is the middle of points far from the origin.
    static Matrix InterceptAt(double x0);

    // Steeper than this the vertical residuals are more than ten times the
    // points' distances from the line and say little about it: the
    // converged line carries the warning "steep_line".
    static constexpr double kSteepGradient = 10;

protected:
    void SetProvisionals() override;
    // Warns of a steep line; the unknowns stay as they are.
    void Normalise() override;
    bool DescribeLine(double stdDev, double aprioriSigma, LineBearing& line) const override;
};
