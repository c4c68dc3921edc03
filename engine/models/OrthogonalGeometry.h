#pragma once

#include <cstddef>
#include <string>

#include "engine/FitStatus.h"

// The geometry of the orthogonal-distance adjustment, without the driver:
// start values from direct fits that cannot collapse, the signed orthogonal
// distance of a point from each figure with its foot point, and the
// derivatives of that distance with respect to the figure's unknowns.
//
// For a figure given implicitly by F(x; p) = 0 the signed distance d of a
// point x from it, with foot point x*, satisfies x = x* + d n where n is the
// unit normal grad_x F / |grad_x F| at x*. Differentiating F(x*(p); p) = 0
// gives grad_x F . dx*/dp = -F_p, and since dn/dp is normal to n,
//     dd/dp = -n . dx*/dp = F_p(x*) / |grad_x F(x*)|,
// evaluated at the foot point. That is the design row: a Gauss-Newton
// iteration on these rows with weight 1 minimises the sum of squared
// orthogonal distances, and it is the Gauss-Helmert model's reduction to one
// condition per point for coordinates of equal precision.
//
// Points are x and y interleaved (x0, y0, x1, y1, ...). Unknowns are in the
// order of the condition models: line gradient, Y-intercept; circle centre
// x, centre y, radius; ellipse centre x, centre y, two semi-axes, rotation;
// but the line is adjusted as its bearing and offset (below), which every
// line has, whatever its direction.

// Start values for an orthogonal fit, or why there are none.
struct StartValues {
    bool found = false;
    double unknowns[5] = {0, 0, 0, 0, 0};
    // When not found: the outcome to record and the text that follows
    // "No solution. " in the report.
    FitStatus status = FitStatus::NoFigure;
    std::string reason;
    // The centroid of the points, about which the line was fitted and the
    // circle and the ellipse were reduced (summed as differences from the
    // first point, so that survey coordinates keep their last digits).
    double centroidX = 0;
    double centroidY = 0;
};

// The signed orthogonal distance of one point from a figure, the foot point
// and the distance's derivatives with respect to the unknowns.
struct DistanceRow {
    double distance = 0;
    double footX = 0;
    double footY = 0;
    double derivatives[5] = {0, 0, 0, 0, 0};
};


// --- Line ---------------------------------------------------------------------
// A line of bearing b (radians clockwise from +y) and offset d about a
// reference point (x0, y0): the points p with n . (p - p0) = d for the unit
// normal n = (cos b, -sin b), which lies a quarter turn clockwise of the
// direction u = (sin b, cos b). The signed distance n . (p - p0) - d is
// positive below the line for a bearing in (0, pi), the side to which the
// condition line model's residual points too (its residual is the adjusted
// y minus the given y); for a line running north-south, east of it.

// pi to double precision: bearings are reduced to [0, kBearingTurn).
constexpr double kBearingTurn = 3.141592653589793;

// The bearing b brought into [0, kBearingTurn); `reversed` says whether an
// odd number of half turns came off, which turns the normal round (the same
// line then has the offset -d).
double ReduceBearing(double bearing, bool& reversed);

// The total-least-squares line through the centroid along the direction of
// largest spread: unknowns[0] its bearing in [0, pi), unknowns[1] its offset
// 0 about the centroid. None when the points spread equally in every
// direction (no line is best) or all coincide.
StartValues TotalLeastSquaresLine(const double* points, std::size_t count);

// Distance, foot point and derivatives with respect to the bearing and the
// offset at (x, y), for the line given by the sine and cosine of its bearing
// (formed once per pass by the caller) and its offset about (x0, y0). The
// distance is computed from x - x0 and y - y0, so that at survey
// coordinates its rounding does not vary from point to point (which would
// keep the offset's increment from ever vanishing).
void LineDistance(double sinB, double cosB, double x0, double y0, double offset, double x, double y,
                  DistanceRow& row);

// --- Circle ------------------------------------------------------------------
// The signed distance is |x - centre| - r: positive outside.

// Taubin's algebraic circle fit, on coordinates reduced to the centroid and
// scaled to unit spread. None for points on a straight line (the best
// circle has no finite radius) or fewer than three distinct points.
StartValues AlgebraicCircle(const double* points, std::size_t count);

// Distance, foot point and derivatives at (x, y). Not finite for a point on
// the centre, where no direction is nearest.
void CircleDistance(const double* unknowns, double x, double y, DistanceRow& row);

// --- Ellipse -------------------------------------------------------------------
// Centre (xc, yc), semi-axes a and b along the directions t and t + pi/2.
// The signed distance is positive outside.

// The direct least-squares ellipse fit (the constraint 4AC - B^2 = 1 keeps
// the conic an ellipse), in its numerically stable form: the scatter matrix
// reduced to the three quadratic coefficients, on coordinates reduced to the
// centroid and scaled to unit spread. None for points on a line and for a
// conic that is no real ellipse.
StartValues DirectEllipse(const double* points, std::size_t count);

// The direction (an angle in (-pi/2, pi/2]) of the points' largest spread
// about (cx, cy): along the chord of an arc that is not too long.
double SpreadDirection(const double* points, std::size_t count, double cx, double cy);

// Reflects (x, y) across the line through (cx, cy) in the direction given.
void MirrorAcross(double cx, double cy, double direction, double& x, double& y);

// The foot point (fu, fw) on the ellipse u^2/a^2 + w^2/b^2 = 1 nearest to
// (u, w), all in the ellipse's own frame; a and b are the absolute values of
// the semi-axes, in any order. Returns the signed distance.
double EllipseFootPoint(double a, double b, double u, double w, double& fu, double& fw);

// Distance, foot point and derivatives at (x, y); sinT and cosT are those of
// the rotation unknowns[4], formed once per pass by the caller. Not finite
// when a semi-axis is 0.
void EllipseDistance(const double* unknowns, double sinT, double cosT, double x, double y, DistanceRow& row);
