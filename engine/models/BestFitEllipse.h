#pragma once

#include <cmath>

#include "engine/FigureTable.h"
#include "engine/PointPrecision.h"
#include "engine/models/ConditionWeight.h"
#include "engine/models/RowModel.h"

// What the ellipse's equations need of its unknowns: sin t and cos t once
// per pass, not per point.
struct EllipseFrame {
    double xc = 0;
    double yc = 0;
    double a = 0;
    double b = 0;
    double a2 = 0;
    double b2 = 0;
    double s = 0;
    double c = 0;
    // A precision per point, or null for equal precision.
    const PointPrecision* precision = nullptr;
};

// The general ellipse with centre (xc, yc), semi-axes a and b and rotation t
// (radians, from the x axis towards the y axis). With dx = x - xc,
// dy = y - yc, u = dx cos t + dy sin t and w = dy cos t - dx sin t, each
// point gives b^2 u^2 + a^2 w^2 - a^2 b^2 = 0, weighted like the circle's
// (with a precision per point too: 1 / (g^T S g), ConditionWeight.h).
// Unknowns: xc, yc, a, b, t; after convergence a is the larger semi-axis and
// t lies in [0, kFullTurn] (FigureTable.h).
class BestFitEllipse : public RowModel<BestFitEllipse, kFigures[Ellipse].unknownCount, EllipseFrame> {
public:
    explicit BestFitEllipse(std::ostream& report);

    // Below this fraction of the larger side of the points' extents the
    // smaller semi-axis counts as collapsed.
    static constexpr double kCollapseRatio = 1e-6;

    // The normal form of an ellipse's unknowns, for both methods: a becomes
    // the larger semi-axis (beyond a tolerance of 1e-9 relative and absolute)
    // and the rotation is brought within one full turn, a quarter turn less
    // when the axes were exchanged. True when they were.
    static bool NormaliseAxes(double& a, double& b, double& rotation);

    // On points that an ellipse fits poorly (a short arc, say) the iteration
    // can halve both semi-axes on every step until the increments fall below
    // the threshold, and "converge" on a point-sized ellipse: true when the
    // smaller semi-axis is below kCollapseRatio of the extents' larger side.
    static bool Collapsed(double a, double b, double largerSide);
    static constexpr const char* kCollapseReason =
        "The ellipse degenerates (its semi-axes shrink towards zero): these points do not determine an ellipse.";

    // The row kernel (see RowModel.h).
    EllipseFrame MakeFrame(const Matrix& unknowns) const
    {
        const double t = unknowns(4, 0);
        const double a = unknowns(2, 0);
        const double b = unknowns(3, 0);
        return {unknowns(0, 0), unknowns(1, 0), a, b, a * a, b * b, std::sin(t), std::cos(t),
                Options().precision};
    }

    void Row(const EllipseFrame& f, std::size_t i, double x, double y, Equation& row) const
    {
        const double a2 = f.a2;
        const double b2 = f.b2;
        const double dx = x - f.xc;
        const double dy = y - f.yc;
        const double u = dx * f.c + dy * f.s;
        const double w = dy * f.c - dx * f.s;
        const double U = u * b2;
        const double W = w * a2;
        const double a0 = 2 * (W * f.s - U * f.c);
        const double a1 = -2 * (U * f.s + W * f.c);
        row.a[0] = a0;
        row.a[1] = a1;
        row.a[2] = 2 * f.a * (w * w - b2);
        row.a[3] = 2 * f.b * (u * u - a2);
        row.a[4] = 2 * u * w * (b2 - a2);
        row.p = f.precision == nullptr ? 1 / (a0 * a0 + a1 * a1)
                                       : ConditionWeight(a0, a1, f.precision->Covariance(i));
        row.l = a2 * b2 - b2 * u * u - a2 * w * w;
        row.lScale = a2 * b2 + b2 * u * u + a2 * w * w;
    }

    double MisclosureAt(const EllipseFrame& f, double x, double y) const
    {
        const double dx = x - f.xc;
        const double dy = y - f.yc;
        const double u = dx * f.c + dy * f.s;
        const double w = dy * f.c - dx * f.s;
        return w * w / (f.b * f.b) + u * u / (f.a * f.a) - 1;
    }

    // The point moves by S g p v, along its gradient in the metric of S.
    void Correction(const EllipseFrame& formed, const EllipseFrame&, std::size_t i, double, double,
                    const Equation& row, double v, double& cx, double& cy) const
    {
        ConditionCorrection(formed.precision, i, row.a[0], row.a[1], row.p, v, cx, cy);
    }

protected:
    void SetProvisionals() override;
    void Normalise() override;
};
