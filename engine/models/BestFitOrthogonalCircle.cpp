#include "engine/models/BestFitOrthogonalCircle.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/FigureTable.h"

BestFitOrthogonalCircle::BestFitOrthogonalCircle(std::ostream& report)
    : RowModel(report, kFigures[Circle], FitMethod::Orthogonal)
{
    dampsSteps = true;
}

void BestFitOrthogonalCircle::SetProvisionals()
{
    m_start = AlgebraicCircle(GivenPoints(), std::size_t(pointCount));
    const StartValues& start = m_start;
    if (!start.found) {
        RejectStart(start.status, start.reason);
        return;
    }
    for (int j = 0; j < 3; ++j)
        unknownVector(j, 0) = start.unknowns[j];
}

void BestFitOrthogonalCircle::Normalise()
{
    // A radius that the iteration took through zero describes the same
    // circle, but its distances would all have the wrong sign.
    if (unknownVector(2, 0) <= 0)
        RejectSolution("The circle degenerates (its radius shrinks to zero or below): "
                       "these points do not determine a circle.");
}

void BestFitOrthogonalCircle::AlternativeStarts(std::vector<Matrix>& starts)
{
    // On most of a circle the centroid lies near the centre and the start
    // is in the right basin. On a short arc it lies near the chord, and the
    // circle curving the other way through the same chord is a second
    // basin the algebraic fit may have missed.
    const double* x = m_start.unknowns;
    const double gap = std::hypot(x[0] - m_start.centroidX, x[1] - m_start.centroidY);
    if (!(gap > 0.3 * std::fabs(x[2])))
        return;
    const double direction =
        SpreadDirection(GivenPoints(), std::size_t(pointCount), m_start.centroidX, m_start.centroidY);
    Matrix mirrored = unknownVector;
    MirrorAcross(m_start.centroidX, m_start.centroidY, direction, mirrored(0, 0), mirrored(1, 0));
    starts.push_back(mirrored);
}

std::string BestFitOrthogonalCircle::UnboundedReason(const Matrix* earlier) const
{
    const double extent = std::max(maxX - minX, maxY - minY);
    const double radius = std::fabs(unknownVector(2, 0));
    const bool grown = radius > kUnboundedFactor * extent;
    const bool growing = earlier != nullptr && radius > kStillGrowingFactor * extent &&
                         (radius > kStillGrowingFactor * kStillGrowingFactor * extent ||
                          radius > 1.2 * std::fabs((*earlier)(2, 0)));
    if (!grown && !growing)
        return std::string();
    return "The points lie nearly on a straight line: the best circle grows without bound; fit a line.";
}
