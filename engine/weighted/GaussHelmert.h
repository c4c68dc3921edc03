#pragma once

#include <cmath>

#include "engine/PointPrecision.h"
#include "engine/models/RowModel.h"

// The rigorous Gauss-Helmert adjustment of points of unequal precision, one
// condition f(x_i + v_i, p) = 0 per point with the point's own 2 x 2
// covariance S_i, as the orthogonal models' rows form it when a precision
// is given (SolveOptions::precision).
//
// Linearised at the point's foot x0 (the current estimate of x_i + v_i),
//     w_i + A_i dp + B_i (v_i - (x0 - x_i)) = 0,  w_i = f(x0) + B_i (x_i - x0),
// with B_i = df/dx and A_i = df/dp at x0, the unknowns' increment comes
// from one reduced equation per point, A_i dp = -w_i, of weight
// 1 / (B_i S_i B_i^T), and the residuals are v_i = S_i B_i^T k_i with
// k_i = -(w_i + A_i dp) / (B_i S_i B_i^T). For the unknowns held fixed that
// is the point's own iteration toward its foot in the metric of S_i (the
// nearest point of the figure by Mahalanobis distance); each row is formed
// at that foot itself, found directly, so that every iteration of the driver is
// a Gauss-Newton step on Omega = sum v_i^T S_i^-1 v_i and the driver's own
// damping and convergence apply unchanged. At the foot w_i^2 / (B S B^T) is
// v_i^T S_i^-1 v_i exactly, so the driver's weighted sum of squares is
// Omega. The row is divided by |B_i|, which changes nothing in the normal
// equations but makes its misclosure a length along the figure's normal:
// with S_i = s^2 I it is the signed orthogonal distance, weight 1 / s^2, the
// orthogonal model's own row.

// A figure's implicit condition at a point: f, its gradient B with respect
// to the point and its derivatives A with respect to the U unknowns.
template <int U>
struct ImplicitCondition {
    double f = 0;
    double bx = 0;
    double by = 0;
    double a[U] = {};
};

// The foot in the metric of `s` of the point (x, y) on the conic
// (p - c)^T M (p - c) = 1 (M positive definite: an ellipse or a circle).
// With S = L L^T (Cholesky), z = L^-1 p makes the metric Euclidean and the
// conic the ellipse of the matrix L^T M L, whose Euclidean foot point the
// orthogonal ellipse's safeguarded iteration finds (EllipseFootPoint); so
// the point's own Gauss-Helmert iteration, which would need many steps and
// could go astray on a strongly curved figure, is not needed.
void ConicFootInMetric(double cx, double cy, double m11, double m12, double m22, double x, double y,
                       const PointCovariance& s, double& fx, double& fy);

// The reduced equation of the point (x, y) with covariance `s`, linearised
// at its foot in the metric of `s`: every field of `row` but lScale, which
// the model sets as it always does. `figure` gives the foot
// (figure.Foot(x, y, s, fx, fy)) and the condition (figure(px, py, c)).
template <int U, class Figure>
void WeightedRow(const Figure& figure, double x, double y, const PointCovariance& s, EquationRow<U>& row)
{
    double fx = x;
    double fy = y;
    figure.Foot(x, y, s, fx, fy);
    ImplicitCondition<U> c;
    figure(fx, fy, c);
    const double w = c.f + c.bx * (x - fx) + c.by * (y - fy);
    const double q = c.bx * (s.xx * c.bx + s.xy * c.by) + c.by * (s.xy * c.bx + s.yy * c.by);
    const double g = std::hypot(c.bx, c.by);
    for (int k = 0; k < U; ++k)
        row.a[k] = c.a[k] / g;
    row.l = -w / g;
    row.p = g * g / q;
}

// --- The figures' implicit conditions -------------------------------------

// |x - centre| - r, the signed distance itself.
struct CircleCondition {
    const double* unknowns;  // centre x, centre y, radius
    void operator()(double px, double py, ImplicitCondition<3>& c) const
    {
        const double dx = px - unknowns[0];
        const double dy = py - unknowns[1];
        const double rho = std::hypot(dx, dy);
        c.f = rho - unknowns[2];
        c.bx = dx / rho;
        c.by = dy / rho;
        c.a[0] = -c.bx;
        c.a[1] = -c.by;
        c.a[2] = -1;
    }
    void Foot(double x, double y, const PointCovariance& s, double& fx, double& fy) const
    {
        const double m = 1 / (unknowns[2] * unknowns[2]);
        ConicFootInMetric(unknowns[0], unknowns[1], m, 0, m, x, y, s, fx, fy);
    }
};

// u^2 / a^2 + w^2 / b^2 - 1 in the ellipse's frame (u along the rotation t).
struct EllipseCondition {
    const double* unknowns;  // centre x, centre y, a, b, t
    double sinT;
    double cosT;
    void operator()(double px, double py, ImplicitCondition<5>& c) const
    {
        const double dx = px - unknowns[0];
        const double dy = py - unknowns[1];
        const double u = cosT * dx + sinT * dy;
        const double w = -sinT * dx + cosT * dy;
        const double a2 = unknowns[2] * unknowns[2];
        const double b2 = unknowns[3] * unknowns[3];
        c.f = u * u / a2 + w * w / b2 - 1;
        const double fu = 2 * u / a2;
        const double fw = 2 * w / b2;
        c.bx = fu * cosT - fw * sinT;
        c.by = fu * sinT + fw * cosT;
        c.a[0] = -c.bx;
        c.a[1] = -c.by;
        c.a[2] = -fu * u / unknowns[2];
        c.a[3] = -fw * w / unknowns[3];
        c.a[4] = u * w * (2 / a2 - 2 / b2);
    }
    void Foot(double x, double y, const PointCovariance& s, double& fx, double& fy) const
    {
        const double ia2 = 1 / (unknowns[2] * unknowns[2]);
        const double ib2 = 1 / (unknowns[3] * unknowns[3]);
        ConicFootInMetric(unknowns[0], unknowns[1], cosT * cosT * ia2 + sinT * sinT * ib2,
                          cosT * sinT * (ia2 - ib2), sinT * sinT * ia2 + cosT * cosT * ib2, x, y, s, fx, fy);
    }
};

// An ellipse fitted as a circle (its b and rotation held): the circle of
// radius a, with no derivatives for b and t.
struct RoundEllipseCondition {
    const double* unknowns;
    void operator()(double px, double py, ImplicitCondition<5>& c) const
    {
        ImplicitCondition<3> circle;
        CircleCondition{unknowns}(px, py, circle);
        c.f = circle.f;
        c.bx = circle.bx;
        c.by = circle.by;
        for (int k = 0; k < 3; ++k)
            c.a[k] = circle.a[k];
        c.a[3] = 0;
        c.a[4] = 0;
    }
    void Foot(double x, double y, const PointCovariance& s, double& fx, double& fy) const
    {
        CircleCondition{unknowns}.Foot(x, y, s, fx, fy);
    }
};

// cos b (x - x0) - sin b (y - y0) - d: the line of bearing b and offset d
// about (x0, y0) (OrthogonalGeometry.h); `offsetSign` turns the offset's
// derivative with a bearing reduced by an odd number of half turns.
struct LineCondition {
    double sinB;
    double cosB;
    double offset;
    double offsetSign;
    double x0;
    double y0;
    void operator()(double px, double py, ImplicitCondition<2>& c) const
    {
        const double dx = px - x0;
        const double dy = py - y0;
        c.f = cosB * dx - sinB * dy - offset;
        c.bx = cosB;
        c.by = -sinB;
        c.a[0] = -sinB * dx - cosB * dy;
        c.a[1] = -offsetSign;
    }
    // The condition is linear in the point: one step of the point's own
    // iteration, v = -S B^T f(x) / (B S B^T), lands on the line.
    void Foot(double x, double y, const PointCovariance& s, double& fx, double& fy) const
    {
        const double f = cosB * (x - x0) - sinB * (y - y0) - offset;
        const double sbx = s.xx * cosB - s.xy * sinB;
        const double sby = s.xy * cosB - s.yy * sinB;
        const double k = -f / (cosB * sbx - sinB * sby);
        fx = x + sbx * k;
        fy = y + sby * k;
    }
};
