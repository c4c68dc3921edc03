// The orthogonal line's geometry in bearing and offset (OrthogonalGeometry.h).

#include <cmath>

#include "engine/models/OrthogonalGeometry.h"

double ReduceBearing(double bearing, bool& reversed)
{
    const double turns = std::floor(bearing / kBearingTurn);
    double reduced = bearing - turns * kBearingTurn;
    reversed = std::fmod(std::fabs(turns), 2.0) == 1.0;
    // Rounding can leave a bearing just short of 0 at a half turn.
    if (reduced >= kBearingTurn) {
        reduced -= kBearingTurn;
        reversed = !reversed;
    }
    if (reduced < 0)
        reduced = 0;
    return reduced;
}

void LineDistance(double sinB, double cosB, double x0, double y0, double offset, double x, double y,
                  DistanceRow& row)
{
    const double dx = x - x0;
    const double dy = y - y0;
    const double d = cosB * dx - sinB * dy - offset;
    row.distance = d;
    row.footX = x - d * cosB;
    row.footY = y + d * sinB;
    // dn/db = -u: turning the line about the reference point moves it at a
    // point by minus that point's position along it.
    row.derivatives[0] = -(sinB * dx + cosB * dy);
    row.derivatives[1] = -1;
}
