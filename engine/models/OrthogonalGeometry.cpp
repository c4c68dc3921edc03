#include "engine/models/OrthogonalGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// The points reduced to their centroid and scaled to a root-mean-square
// distance of 1 from it, so that the direct fits see numbers near 1 whether
// the figure is a micrometre across at the origin or a kilometre across at
// survey coordinates.
struct ReducedPoints {
    double cx = 0;
    double cy = 0;
    double scale = 0;  // 0 when all points coincide
};

// The centroid, summed as differences from the first point: at survey
// coordinates a sum of the coordinates themselves would lose the digits that
// matter. count must be at least 1.
void Centroid(const double* points, std::size_t count, double& cx, double& cy)
{
    const double x0 = points[0];
    const double y0 = points[1];
    double sx = 0;
    double sy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sx += points[2 * i] - x0;
        sy += points[2 * i + 1] - y0;
    }
    cx = x0 + sx / double(count);
    cy = y0 + sy / double(count);
}

ReducedPoints Reduce(const double* points, std::size_t count)
{
    ReducedPoints r;
    Centroid(points, count, r.cx, r.cy);
    double ss = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = points[2 * i] - r.cx;
        const double dy = points[2 * i + 1] - r.cy;
        ss += dx * dx + dy * dy;
    }
    r.scale = std::sqrt(ss / double(count));
    return r;
}

StartValues NoStart(FitStatus status, std::string reason)
{
    StartValues start;
    start.found = false;
    start.status = status;
    start.reason = std::move(reason);
    return start;
}

const char kCoincide[] = "All points coincide: they determine no figure.";

// Second moments of the reduced points about their centroid (which is 0 up
// to rounding), divided by the count.
struct Moments {
    double xx = 0;
    double yy = 0;
    double xy = 0;
};

// True when the reduced points lie on a straight line: their spread across
// the direction of largest spread is nothing next to the spread along it.
bool Collinear(const Moments& m)
{
    const double trace = m.xx + m.yy;
    const double root = std::hypot(m.xx - m.yy, 2 * m.xy);
    const double smallest = 0.5 * (trace - root);
    return !(smallest > 1e-12 * trace);
}

// --- small dense algebra for the direct ellipse fit --------------------------

using Mat3 = double[3][3];

// Inverse of a symmetric 3x3 matrix by cofactors; false when the
// determinant is not clearly nonzero next to the matrix's size.
bool InvertSymmetric3(const Mat3& m, Mat3& inverse)
{
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    double norm = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            norm = std::max(norm, std::fabs(m[i][j]));
    if (!(std::fabs(det) > 1e-14 * norm * norm * norm))
        return false;
    inverse[0][0] = c00 / det;
    inverse[0][1] = c01 / det;
    inverse[0][2] = c02 / det;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    inverse[1][0] = inverse[0][1];
    inverse[2][0] = inverse[0][2];
    inverse[2][1] = inverse[1][2];
    return true;
}

// The eigenvalues and eigenvectors (columns of `vectors`) of a symmetric
// 3x3 matrix by cyclic Jacobi rotations, which are accurate for every
// eigenvalue, however different in size.
void SymmetricEigen3(Mat3 a, double values[3], Mat3& vectors)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            vectors[i][j] = i == j ? 1 : 0;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        const double diagonal = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        if (off == 0 || off <= 1e-300 || off < 1e-17 * diagonal)
            break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1);
                const double s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p];
                    const double akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k];
                    const double aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = vectors[k][p];
                    const double vkq = vectors[k][q];
                    vectors[k][p] = c * vkp - s * vkq;
                    vectors[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        values[i] = a[i][i];
}

} // namespace

// --- line ----------------------------------------------------------------------

StartValues TotalLeastSquaresLine(const double* points, std::size_t count)
{
    if (count == 0)
        return NoStart(FitStatus::NoPoints, "No input points.");
    ReducedPoints r;
    Centroid(points, count, r.cx, r.cy);
    Moments m;
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = points[2 * i] - r.cx;
        const double dy = points[2 * i + 1] - r.cy;
        m.xx += dx * dx;
        m.yy += dy * dy;
        m.xy += dx * dy;
    }
    const double spread = m.xx + m.yy;
    if (!(spread > 0))
        return NoStart(FitStatus::NoFigure, kCoincide);
    const double root = std::hypot(m.xx - m.yy, 2 * m.xy);
    if (!(root > 1e-10 * spread))
        return NoStart(FitStatus::NoFigure,
                       "The points spread equally in every direction: no straight line fits them best.");

    // The eigenvector of the larger eigenvalue, from whichever of the two
    // equivalent forms does not cancel; its bearing is that of the line,
    // however steep.
    const double largest = 0.5 * (spread + root);
    double vx = 0;
    double vy = 0;
    if (m.xx >= m.yy) {
        vx = largest - m.yy;
        vy = m.xy;
    } else {
        vx = m.xy;
        vy = largest - m.xx;
    }
    bool reversed = false;
    StartValues start;
    start.found = true;
    start.unknowns[0] = ReduceBearing(std::atan2(vx, vy), reversed);
    start.unknowns[1] = 0;
    start.centroidX = r.cx;
    start.centroidY = r.cy;
    return start;
}

// --- circle ----------------------------------------------------------------------

StartValues AlgebraicCircle(const double* points, std::size_t count)
{
    if (count == 0)
        return NoStart(FitStatus::NoPoints, "No input points.");
    const ReducedPoints r = Reduce(points, count);
    if (!(r.scale > 0))
        return NoStart(FitStatus::NoFigure, kCoincide);

    // Taubin's fit: the circle x^2 + y^2 + D x + E y + F = 0 minimising the
    // algebraic distances normalised by their mean gradient, found as the
    // smallest root of a cubic in the moments by Newton's method from 0.
    double mxx = 0, myy = 0, mxy = 0, mxz = 0, myz = 0, mzz = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = (points[2 * i] - r.cx) / r.scale;
        const double y = (points[2 * i + 1] - r.cy) / r.scale;
        const double z = x * x + y * y;
        mxx += x * x;
        myy += y * y;
        mxy += x * y;
        mxz += x * z;
        myz += y * z;
        mzz += z * z;
    }
    const double n = double(count);
    mxx /= n;
    myy /= n;
    mxy /= n;
    mxz /= n;
    myz /= n;
    mzz /= n;
    Moments moments{mxx, myy, mxy};
    if (Collinear(moments))
        return NoStart(FitStatus::NoFigure, "The points lie on a straight line: they determine no circle.");

    const double mz = mxx + myy;
    const double covXY = mxx * myy - mxy * mxy;
    const double varZ = mzz - mz * mz;
    const double a3 = 4 * mz;
    const double a2 = -3 * mz * mz - mzz;
    const double a1 = varZ * mz + 4 * covXY * mz - mxz * mxz - myz * myz;
    const double a0 = mxz * (mxz * myy - myz * mxy) + myz * (myz * mxx - mxz * mxy) - varZ * covXY;
    double x = 0;
    double y = a0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        const double slope = a1 + x * (2 * a2 + 3 * a3 * x);
        const double next = x - y / slope;
        if (next == x || !std::isfinite(next))
            break;
        const double value = a0 + next * (a1 + next * (a2 + next * a3));
        if (std::fabs(value) >= std::fabs(y))
            break;
        x = next;
        y = value;
    }
    const double det = x * x - x * mz + covXY;
    const double centreX = (mxz * (myy - x) - myz * mxy) / det / 2;
    const double centreY = (myz * (mxx - x) - mxz * mxy) / det / 2;
    const double radius = std::sqrt(centreX * centreX + centreY * centreY + mz);
    // A circle a hundred million times the points' spread is a straight
    // line for every purpose of the adjustment.
    if (!std::isfinite(radius) || !(radius < 1e8))
        return NoStart(FitStatus::NoFigure, "The points lie on a straight line: they determine no circle.");

    StartValues start;
    start.found = true;
    start.unknowns[0] = r.cx + centreX * r.scale;
    start.unknowns[1] = r.cy + centreY * r.scale;
    start.unknowns[2] = radius * r.scale;
    start.centroidX = r.cx;
    start.centroidY = r.cy;
    return start;
}

void CircleDistance(const double* unknowns, double x, double y, DistanceRow& row)
{
    const double dx = x - unknowns[0];
    const double dy = y - unknowns[1];
    // sqrt rather than hypot: several times faster, and no coordinate
    // difference of a figure comes near overflowing its square.
    const double rho = std::sqrt(dx * dx + dy * dy);
    const double r = unknowns[2];
    row.distance = rho - r;
    // On the centre rho is 0 and every direction is nearest: the quotients
    // below are then not finite, which the driver reports.
    const double ex = dx / rho;
    const double ey = dy / rho;
    row.footX = unknowns[0] + r * ex;
    row.footY = unknowns[1] + r * ey;
    row.derivatives[0] = -ex;
    row.derivatives[1] = -ey;
    row.derivatives[2] = -1;
}

// --- ellipse ---------------------------------------------------------------------

namespace {

// The direct fit's scatter reduced to the quadratic coefficients: the
// linear ones are (D, E, F) = t (A, B, C), and m is the reduced scatter
// matrix whose a' m a the fit minimises.
struct EllipseScatter {
    Mat3 t;
    Mat3 m;
};

// False when the points lie on a straight line.
bool ReduceEllipseScatter(const double* points, std::size_t count, const ReducedPoints& r, EllipseScatter& out)
{
    // Scatter matrices of the quadratic part D1 = (x^2, xy, y^2) and the
    // linear part D2 = (x, y, 1): S1 = D1'D1, S2 = D1'D2, S3 = D2'D2.
    Mat3 s1 = {}, s2 = {}, s3 = {};
    for (std::size_t i = 0; i < count; ++i) {
        const double x = (points[2 * i] - r.cx) / r.scale;
        const double y = (points[2 * i + 1] - r.cy) / r.scale;
        const double q[3] = {x * x, x * y, y * y};
        const double l[3] = {x, y, 1};
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                s1[j][k] += q[j] * q[k];
                s2[j][k] += q[j] * l[k];
                s3[j][k] += l[j] * l[k];
            }
        }
    }
    // The second moments are S3's sums of x x, y y and x y.
    Moments moments;
    moments.xx = s3[0][0];
    moments.yy = s3[1][1];
    moments.xy = s3[0][1];
    Mat3 s3inv;
    if (Collinear(moments) || !InvertSymmetric3(s3, s3inv))
        return false;

    // The linear coefficients as a function of the quadratic ones,
    // (D, E, F) = T (A, B, C) with T = -S3^-1 S2', and the reduced scatter
    // matrix M = S1 + S2 T, positive semi-definite as a Schur complement.
    out = EllipseScatter{};
    Mat3& t = out.t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                t[i][j] -= s3inv[i][k] * s2[j][k];
    Mat3& m = out.m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m[i][j] = s1[i][j];
            for (int k = 0; k < 3; ++k)
                m[i][j] += s2[i][k] * t[k][j];
        }
    // Points exactly on a conic make M singular; a ridge far below any
    // noise keeps the factorisation below defined and moves the start by
    // nothing that the iteration would notice.
    const double trace = m[0][0] + m[1][1] + m[2][2];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < i; ++j)
            m[i][j] = m[j][i] = 0.5 * (m[i][j] + m[j][i]);
        m[i][i] += 1e-13 * trace;
    }
    return true;
}

// The conic's coefficients, quadratic (A, B, C) and linear (D, E, F), of
// the ellipse that minimises the reduced scatter; false when there is none.
bool ConstrainedConic(const EllipseScatter& scatter, double* quadratic, double* linear)
{
    // Minimise a' M a subject to a' C a = 1 with C the constraint
    // 4AC - B^2. With M = L L' and a = L'^-1 b this is the symmetric
    // eigenproblem of K = L^-1 C L'^-1; C has one positive eigenvalue, so K
    // has exactly one too (Sylvester), and its eigenvector is the ellipse.
    Mat3 lower = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = scatter.m[i][j];
            for (int k = 0; k < j; ++k)
                sum -= lower[i][k] * lower[j][k];
            if (i == j) {
                if (!(sum > 0))
                    return false;
                lower[i][i] = std::sqrt(sum);
            } else {
                lower[i][j] = sum / lower[j][j];
            }
        }
    }
    Mat3 inv = {};  // L^-1, lower triangular
    for (int i = 0; i < 3; ++i) {
        inv[i][i] = 1 / lower[i][i];
        for (int j = 0; j < i; ++j) {
            double sum = 0;
            for (int k = j; k < i; ++k)
                sum -= lower[i][k] * inv[k][j];
            inv[i][j] = sum / lower[i][i];
        }
    }
    const Mat3 c = {{0, 0, 2}, {0, -1, 0}, {2, 0, 0}};
    Mat3 k = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    k[i][j] += inv[i][p] * c[p][q] * inv[j][q];
    double values[3];
    Mat3 vectors;
    SymmetricEigen3(k, values, vectors);
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (values[i] > values[best])
            best = i;
    if (!(values[best] > 0))
        return false;
    // a = L'^-1 b
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            quadratic[i] += inv[j][i] * vectors[j][best];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            linear[i] += scatter.t[i][j] * quadratic[j];
    return true;
}

} // namespace

StartValues DirectEllipse(const double* points, std::size_t count)
{
    if (count == 0)
        return NoStart(FitStatus::NoPoints, "No input points.");
    const ReducedPoints r = Reduce(points, count);
    if (!(r.scale > 0))
        return NoStart(FitStatus::NoFigure, kCoincide);

    EllipseScatter scatter;
    if (!ReduceEllipseScatter(points, count, r, scatter))
        return NoStart(FitStatus::NoFigure, "The points lie on a straight line: they determine no ellipse.");
    const std::string noEllipse = "The points determine no ellipse.";
    double quadratic[3] = {0, 0, 0};
    double linear[3] = {0, 0, 0};
    if (!ConstrainedConic(scatter, quadratic, linear))
        return NoStart(FitStatus::NoFigure, noEllipse);

    // The conic A x^2 + B xy + C y^2 + D x + E y + F = 0 as centre, axes and
    // rotation; A + C > 0 after a change of sign, so that the ellipse is
    // real when the conic is negative at its centre.
    double ca = quadratic[0], cb = quadratic[1], cc = quadratic[2];
    double cd = linear[0], ce = linear[1], cf = linear[2];
    if (ca + cc < 0) {
        ca = -ca, cb = -cb, cc = -cc, cd = -cd, ce = -ce, cf = -cf;
    }
    const double det = 4 * ca * cc - cb * cb;
    if (!(det > 0))
        return NoStart(FitStatus::NoFigure, noEllipse);
    const double xc = (cb * ce - 2 * cc * cd) / det;
    const double yc = (cb * cd - 2 * ca * ce) / det;
    const double centreValue = cf + 0.5 * (cd * xc + ce * yc);
    const double mean = 0.5 * (ca + cc);
    const double half = 0.5 * std::hypot(ca - cc, cb);
    const double larger = mean + half;   // across the direction `angle`
    const double smaller = mean - half;  // along it
    if (!(centreValue < 0) || !(smaller > 0))
        return NoStart(FitStatus::NoFigure, noEllipse);
    // The direction of the smaller eigenvalue of the quadratic form, along
    // which the ellipse is longest.
    const double angle = 0.5 * std::atan2(cb, ca - cc) + kHalfPi;
    const double major = std::sqrt(-centreValue / smaller);
    const double minor = std::sqrt(-centreValue / larger);
    if (!std::isfinite(major) || !std::isfinite(minor) || !(minor > 0))
        return NoStart(FitStatus::NoFigure, noEllipse);

    StartValues start;
    start.found = true;
    start.unknowns[0] = r.cx + xc * r.scale;
    start.unknowns[1] = r.cy + yc * r.scale;
    start.unknowns[2] = major * r.scale;
    start.unknowns[3] = minor * r.scale;
    start.unknowns[4] = angle;
    start.centroidX = r.cx;
    start.centroidY = r.cy;
    return start;
}

double EllipseFootPoint(double a, double b, double u, double w, double& fu, double& fw)
{
    // Work in the first quadrant with the larger semi-axis e0 first; the
    // signs and the order are restored at the end.
    const bool swapped = b > a;
    const double e0 = swapped ? b : a;
    const double e1 = swapped ? a : b;
    const double y0 = std::fabs(swapped ? w : u);
    const double y1 = std::fabs(swapped ? u : w);
    double x0 = 0;
    double x1 = 0;
    double distance = 0;

    if (y1 > 0 && y0 > 0) {
        // The foot point is x_k = e_k^2 y_k / (e_k^2 + e1^2 s) for the root s
        // of F(s) = (r0 z0 / (s + r0))^2 + (z1 / (s + 1))^2 - 1, which is
        // decreasing and convex for s > -1: Newton's method from a point
        // left of the root climbs to it without overshooting. F(0) is the
        // point's own conic value g; for g < 0 one Newton step from 0 lands
        // left of the root (the tangent lies below a convex function).
        // The iteration runs on q = s + 1: near the major axis inside the
        // root lies just above -1, where s itself would keep too few digits
        // of s + 1 for the foot point to lie on the curve.
        const double z0 = y0 / e0;
        const double z1 = y1 / e1;
        const double r0 = (e0 / e1) * (e0 / e1);
        const double r1 = r0 - 1;  // q + r1 = s + r0
        const double g = z0 * z0 + z1 * z1 - 1;
        double q = 1;
        if (g < 0)
            q = std::max(z1, 1 + g / (2 * (z0 * z0 / r0 + z1 * z1)));
        for (int iteration = 0; iteration < 200 && g != 0; ++iteration) {
            const double i0 = 1 / (q + r1);
            const double i1 = 1 / q;
            const double pp = (r0 * z0 * i0) * (r0 * z0 * i0);
            const double tt = (z1 * i1) * (z1 * i1);
            const double f = pp + tt - 1;
            if (!(f > 0))
                break;
            const double slope = 2 * (pp * i0 + tt * i1);  // -F'
            const double step = f / slope;
            const double next = q + step;
            if (!(next > q))
                break;
            // Newton's next error is about F'' / (2 |F'|) step^2: once that
            // is below the rounding of q, a further step would only confirm
            // it (this saves it, about one in four).
            const double curvature = 6 * (pp * i0 * i0 + tt * i1 * i1);  // F''
            const bool last = curvature / (2 * slope) * step * step <= 1e-16 * q;
            q = next;
            if (last)
                break;
        }
        const double p0 = y0 / (q + r1);
        const double p1 = y1 / q;
        x0 = r0 * p0;
        x1 = p1;
        // y - x = s (y0 / (s + r0), y1 / (s + 1)): no cancellation near the
        // curve, and the sign of s is the side.
        distance = (q - 1) * std::sqrt(p0 * p0 + p1 * p1);
    } else if (y1 > 0) {
        // On the minor axis: the nearest point is its vertex.
        x0 = 0;
        x1 = e1;
        distance = y1 - e1;
    } else {
        // On the major axis. Inside, closer to the centre than the centre of
        // curvature of the vertex, two points off the axis are nearest.
        const double numerator = e0 * y0;
        const double denominator = e0 * e0 - e1 * e1;
        if (numerator < denominator) {
            const double ratio = numerator / denominator;
            x0 = e0 * ratio;
            x1 = e1 * std::sqrt(std::max(0.0, 1 - ratio * ratio));
            distance = -std::hypot(x0 - y0, x1);
        } else {
            x0 = e0;
            x1 = 0;
            distance = y0 - e0;
        }
    }

    const double first = std::copysign(x0, swapped ? w : u);
    const double second = std::copysign(x1, swapped ? u : w);
    fu = swapped ? second : first;
    fw = swapped ? first : second;
    return distance;
}

void EllipseDistance(const double* unknowns, double sinT, double cosT, double x, double y, DistanceRow& row)
{
    const double a = unknowns[2];
    const double b = unknowns[3];
    const double dx = x - unknowns[0];
    const double dy = y - unknowns[1];
    const double u = dx * cosT + dy * sinT;
    const double w = dy * cosT - dx * sinT;
    double fu = 0;
    double fw = 0;
    row.distance = EllipseFootPoint(std::fabs(a), std::fabs(b), u, w, fu, fw);
    row.footX = unknowns[0] + fu * cosT - fw * sinT;
    row.footY = unknowns[1] + fu * sinT + fw * cosT;

    // The gradient of F = u^2/a^2 + w^2/b^2 - 1 at the foot point, halved:
    // (nu, nw) in the ellipse's frame; the factor 2 cancels in F_p / |F_x|.
    const double nu = fu / (a * a);
    const double nw = fw / (b * b);
    const double norm = std::sqrt(nu * nu + nw * nw);
    row.derivatives[0] = (-cosT * nu + sinT * nw) / norm;
    row.derivatives[1] = (-sinT * nu - cosT * nw) / norm;
    row.derivatives[2] = -fu * nu / (a * norm);
    row.derivatives[3] = -fw * nw / (b * norm);
    row.derivatives[4] = (fw * nu - fu * nw) / norm;
}
