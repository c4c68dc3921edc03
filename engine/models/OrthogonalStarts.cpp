// The further starts of the damped orthogonal circle and ellipse on a short
// arc (OrthogonalGeometry.h): the chord's direction and the mirror image
// across it.

#include <cmath>
#include <cstddef>

#include "engine/models/OrthogonalGeometry.h"

double SpreadDirection(const double* points, std::size_t count, double cx, double cy)
{
    double xx = 0;
    double yy = 0;
    double xy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = points[2 * i] - cx;
        const double dy = points[2 * i + 1] - cy;
        xx += dx * dx;
        yy += dy * dy;
        xy += dx * dy;
    }
    return 0.5 * std::atan2(2 * xy, xx - yy);
}

void MirrorAcross(double cx, double cy, double direction, double& x, double& y)
{
    // The normal of the line, and the point's distance along it.
    const double nx = -std::sin(direction);
    const double ny = std::cos(direction);
    const double d = (x - cx) * nx + (y - cy) * ny;
    x -= 2 * d * nx;
    y -= 2 * d * ny;
}
