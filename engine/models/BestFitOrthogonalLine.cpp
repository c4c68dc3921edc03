#include "engine/models/BestFitOrthogonalLine.h"

#include <cmath>
#include <limits>
#include <ostream>

#include "engine/DesignValues.h"
#include "engine/FigureTable.h"

BestFitOrthogonalLine::BestFitOrthogonalLine(std::ostream& report)
    : RowModel(report, kFigures[Line], FitMethod::Orthogonal)
{
    // The bearing is an angle; only the offset scales with the figure.
    unknownIsLength[0] = false;
}

void BestFitOrthogonalLine::SetProvisionals()
{
    const double* points = GivenPoints();
    const std::size_t n = std::size_t(pointCount);
    const StartValues start = TotalLeastSquaresLine(points, n);
    if (!start.found) {
        RejectStart(start.status, start.reason);
        return;
    }
    // About the centroid the normal equations of the bearing and the offset
    // are diagonal up to rounding, whatever the coordinates.
    m_centroidX = m_x0 = start.centroidX;
    m_centroidY = m_y0 = start.centroidY;
    unknownVector(0, 0) = start.unknowns[0];
    unknownVector(1, 0) = start.unknowns[1];
    if (m_heldIntercept) {
        m_x0 = 0;
        m_y0 = *m_heldIntercept;
        unknownVector(1, 0) = 0;
    }
}

void BestFitOrthogonalLine::TranslateHolds(std::array<std::optional<double>, 5>& held)
{
    m_heldGradient = held[0];
    m_heldIntercept = held[1];
    const std::optional<double> bearing = held[DesignValues::kLineBearing];
    held[0].reset();
    held[1].reset();
    held[DesignValues::kLineBearing].reset();
    // Bearing b with m = cot b, in (0, pi).
    if (m_heldGradient)
        held[0] = std::atan2(1.0, *m_heldGradient);
    // A held bearing is the unknown itself, in radians.
    if (bearing)
        held[0] = *bearing;
    if (m_heldIntercept)
        held[1] = 0.0;
}

void BestFitOrthogonalLine::Normalise()
{
    bool reversed = false;
    unknownVector(0, 0) = ReduceBearing(unknownVector(0, 0), reversed);
    if (reversed) {
        unknownVector(1, 0) = -unknownVector(1, 0);
        NegateUnknown(1);
    }
}

void BestFitOrthogonalLine::PublishUnknowns(Matrix& unknowns, Matrix& cofactors) const
{
    const double bearing = unknowns(0, 0);
    const double offset = unknowns(1, 0);
    const double s = std::sin(bearing);
    const double c = std::cos(bearing);
    if (!(s >= kNorthSouth)) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        unknowns(0, 0) = none;
        unknowns(1, 0) = none;
        for (std::size_t j = 0; j < 2; ++j)
            for (std::size_t k = 0; k < 2; ++k)
                cofactors(j, k) = none;
        return;
    }
    // The line passes through the foot F = p0 + d n, n = (cos b, -sin b):
    // m = cot b and c = F_y - m F_x = y0 - x0 cot b - d / sin b.
    const double footX = m_x0 + offset * c;
    unknowns(0, 0) = m_heldGradient ? *m_heldGradient : c / s;
    unknowns(1, 0) = m_heldIntercept ? *m_heldIntercept : m_y0 - m_x0 * (c / s) - offset / s;
    // J = d(m, c) / d(b, d) = [[-1/s^2, 0], [F_x/s^2, -1/s]]: F_x rather
    // than x0 and d apart, so that nothing cancels at survey coordinates.
    const double j[2][2] = {{-1 / (s * s), 0}, {footX / (s * s), -1 / s}};
    double q[2][2];
    for (std::size_t a = 0; a < 2; ++a)
        for (std::size_t b = 0; b < 2; ++b)
            q[a][b] = cofactors(a, b);
    for (std::size_t a = 0; a < 2; ++a) {
        for (std::size_t b = 0; b < 2; ++b) {
            double t = 0;
            for (std::size_t k = 0; k < 2; ++k)
                for (std::size_t l = 0; l < 2; ++l)
                    t += j[a][k] * q[k][l] * j[b][l];
            cofactors(a, b) = t;
        }
    }
}

bool BestFitOrthogonalLine::DescribeLine(double stdDev, double aprioriSigma, LineBearing& line) const
{
    const double bearing = unknownVector(0, 0);
    const double offset = unknownVector(1, 0);
    line.bearing = bearing;
    const double s = std::sin(bearing);
    const double c = std::cos(bearing);
    // The foot of the centroid: the reference's foot moved along the line.
    const double along = (m_centroidX - m_x0) * s + (m_centroidY - m_y0) * c;
    line.pointX = m_x0 + offset * c + along * s;
    line.pointY = m_y0 - offset * s + along * c;
    // The line's position across itself there: the offset, and the bearing
    // turning the line about the reference as far from it as `along`.
    const double bearingUnit[2] = {1, 0};
    const double offsetUnit[2] = {along, 1};
    const double qBearing = std::sqrt(CofactorOf(bearingUnit));
    const double qOffset = std::sqrt(CofactorOf(offsetUnit));
    line.bearingStdDev = stdDev * qBearing;
    line.offsetStdDev = stdDev * qOffset;
    line.bearingStdDevApriori = aprioriSigma * qBearing;
    line.offsetStdDevApriori = aprioriSigma * qOffset;
    return true;
}
