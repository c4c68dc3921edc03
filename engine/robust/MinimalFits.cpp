#include "engine/robust/MinimalFits.h"

#include <cmath>
#include <utility>

#include "engine/models/OrthogonalGeometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool LineThrough(const double* p, const std::int32_t* s, double* u)
{
    const double x1 = p[2 * s[0]], y1 = p[2 * s[0] + 1];
    const double x2 = p[2 * s[1]], y2 = p[2 * s[1] + 1];
    if (x2 == x1)
        return false;
    u[0] = (y2 - y1) / (x2 - x1);
    u[1] = y1 - u[0] * x1;
    return std::isfinite(u[0]) && std::isfinite(u[1]);
}

bool CircleThrough(const double* p, const std::int32_t* s, double* u)
{
    // The circumcircle, about the first point so that survey coordinates
    // keep their digits.
    const double x1 = p[2 * s[0]], y1 = p[2 * s[0] + 1];
    const double bx = p[2 * s[1]] - x1, by = p[2 * s[1] + 1] - y1;
    const double cx = p[2 * s[2]] - x1, cy = p[2 * s[2] + 1] - y1;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const double d = 2 * (bx * cy - by * cx);
    // Nearly collinear points (the sine of their angle below 1e-9) give a
    // circle that the rounding alone decides.
    if (!(std::fabs(d) > 2e-9 * std::sqrt(b2 * c2)))
        return false;
    const double ux = (cy * b2 - by * c2) / d;
    const double uy = (bx * c2 - cx * b2) / d;
    u[0] = x1 + ux;
    u[1] = y1 + uy;
    u[2] = std::hypot(ux, uy);
    return std::isfinite(u[2]);
}

// The determinant of a 5 x 5 matrix (row by row), by elimination with
// partial pivoting.
double Determinant5(double m[25])
{
    double det = 1;
    for (int k = 0; k < 5; ++k) {
        int pivot = k;
        for (int i = k + 1; i < 5; ++i)
            if (std::fabs(m[i * 5 + k]) > std::fabs(m[pivot * 5 + k]))
                pivot = i;
        if (m[pivot * 5 + k] == 0)
            return 0;
        if (pivot != k) {
            for (int j = 0; j < 5; ++j)
                std::swap(m[k * 5 + j], m[pivot * 5 + j]);
            det = -det;
        }
        det *= m[k * 5 + k];
        for (int i = k + 1; i < 5; ++i) {
            const double f = m[i * 5 + k] / m[k * 5 + k];
            for (int j = k; j < 5; ++j)
                m[i * 5 + j] -= f * m[k * 5 + j];
        }
    }
    return det;
}

bool EllipseThrough(const double* p, const std::int32_t* s, double* u)
{
    // Reduced to the sample's centroid and scaled to unit spread, so that
    // the conic's coefficients are of one size.
    double mx = 0, my = 0;
    for (int i = 0; i < 5; ++i) {
        mx += p[2 * s[i]];
        my += p[2 * s[i] + 1];
    }
    mx /= 5;
    my /= 5;
    double spread = 0;
    double rx[5], ry[5];
    for (int i = 0; i < 5; ++i) {
        rx[i] = p[2 * s[i]] - mx;
        ry[i] = p[2 * s[i] + 1] - my;
        spread += rx[i] * rx[i] + ry[i] * ry[i];
    }
    spread = std::sqrt(spread / 5);
    if (!(spread > 0))
        return false;
    double rows[30];
    for (int i = 0; i < 5; ++i) {
        const double x = rx[i] / spread, y = ry[i] / spread;
        const double r[6] = {x * x, x * y, y * y, x, y, 1};
        for (int j = 0; j < 6; ++j)
            rows[i * 6 + j] = r[j];
    }
    // The conic through the five points: its coefficients are the signed
    // 5 x 5 minors of their rows (the null vector of the 5 x 6 matrix).
    double c[6];
    for (int j = 0; j < 6; ++j) {
        double minor[25];
        for (int i = 0; i < 5; ++i)
            for (int k = 0, col = 0; k < 6; ++k)
                if (k != j)
                    minor[i * 5 + col++] = rows[i * 6 + k];
        c[j] = ((j % 2) == 0 ? 1 : -1) * Determinant5(minor);
    }
    const double A = c[0], B = c[1], C = c[2], D = c[3], E = c[4], F = c[5];
    const double det = 4 * A * C - B * B;
    if (!(det > 0))
        return false;
    const double xc = (B * E - 2 * C * D) / det;
    const double yc = (B * D - 2 * A * E) / det;
    const double f0 = F + (D * xc + E * yc) / 2;
    const double t = 0.5 * std::atan2(B, A - C);
    const double ct = std::cos(t), st = std::sin(t);
    const double a2 = -f0 / (A * ct * ct + B * ct * st + C * st * st);
    const double b2 = -f0 / (A * st * st - B * ct * st + C * ct * ct);
    if (!(a2 > 0) || !(b2 > 0) || !std::isfinite(a2) || !std::isfinite(b2))
        return false;
    u[0] = mx + xc * spread;
    u[1] = my + yc * spread;
    u[2] = std::sqrt(a2) * spread;
    u[3] = std::sqrt(b2) * spread;
    u[4] = t < 0 ? t + 2 * kPi : t;
    return std::isfinite(u[0]) && std::isfinite(u[1]);
}

} // namespace

std::size_t MinimalSampleSize(FitShape shape)
{
    return shape == Line ? 2 : shape == Circle ? 3 : 5;
}

bool MinimalFigure(FitShape shape, const double* points, const std::int32_t* sample, double* unknowns)
{
    switch (shape) {
    case Line:
        return LineThrough(points, sample, unknowns);
    case Circle:
        return CircleThrough(points, sample, unknowns);
    default:
        return EllipseThrough(points, sample, unknowns);
    }
}

FigureDistance::FigureDistance(FitShape shape, const double* unknowns)
    : m_shape(shape)
{
    for (std::size_t j = 0; j < 5; ++j)
        m_u[j] = unknowns[j];
    if (shape == Ellipse) {
        m_sin = std::sin(m_u[4]);
        m_cos = std::cos(m_u[4]);
    }
    if (shape == Line)
        m_lineScale = 1 / std::sqrt(1 + m_u[0] * m_u[0]);
}

double FigureDistance::operator()(double x, double y) const
{
    double fx = 0, fy = 0;
    if (m_shape == Line)
        return (m_u[0] * x + m_u[1] - y) * m_lineScale;
    if (m_shape == Circle) {
        // sqrt rather than hypot, several times faster: the squares of
        // coordinate differences cannot overflow for any points a fit takes.
        const double dx = x - m_u[0], dy = y - m_u[1];
        return std::sqrt(dx * dx + dy * dy) - m_u[2];
    }
    return Foot(x, y, fx, fy);
}

double FigureDistance::Foot(double x, double y, double& footX, double& footY) const
{
    if (m_shape == Line) {
        const double d = (m_u[0] * x + m_u[1] - y) * m_lineScale;
        // The normal (m, -1) / sqrt(1 + m^2) points to where d grows.
        footX = x - d * m_u[0] * m_lineScale;
        footY = y + d * m_lineScale;
        return d;
    }
    if (m_shape == Circle) {
        const double dx = x - m_u[0], dy = y - m_u[1];
        const double len = std::hypot(dx, dy);
        footX = m_u[0] + (len > 0 ? dx / len * m_u[2] : m_u[2]);
        footY = m_u[1] + (len > 0 ? dy / len * m_u[2] : 0);
        return len - m_u[2];
    }
    DistanceRow row;
    EllipseDistance(m_u, m_sin, m_cos, x, y, row);
    footX = row.footX;
    footY = row.footY;
    return row.distance;
}
