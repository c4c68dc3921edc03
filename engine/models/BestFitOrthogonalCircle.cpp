#include "engine/models/BestFitOrthogonalCircle.h"

#include <ostream>

#include "engine/FigureTable.h"

BestFitOrthogonalCircle::BestFitOrthogonalCircle(std::ostream& report)
    : RowModel(report, kFigures[Circle], FitMethod::Orthogonal)
{
}

void BestFitOrthogonalCircle::SetProvisionals()
{
    const StartValues start = AlgebraicCircle(GivenPoints(), std::size_t(pointCount));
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
