#include "engine/models/BestFitOrthogonalLine.h"

#include <ostream>

#include "engine/models/BestFitLine.h"
#include "engine/FigureTable.h"

BestFitOrthogonalLine::BestFitOrthogonalLine(std::ostream& report)
    : RowModel(report, kFigures[Line], FitMethod::Orthogonal)
{
    // The gradient is a ratio; only the intercept scales with the figure.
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
    m_x0 = start.centroidX;
    m_y0 = start.centroidY;
    unknownVector(0, 0) = start.unknowns[0];
    unknownVector(1, 0) = start.unknowns[1];

    // The design column of the gradient is the foot point's x: far from the
    // origin nearly a multiple of the intercept's. The normal equations are
    // solved for the gradient and the intercept at the centroid instead,
    // where they are well conditioned whatever the coordinates.
    SolveInBasis(BestFitLine::InterceptAt(m_x0));
}
