#include "engine/models/BestFitOrthogonalEllipse.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "engine/models/BestFitEllipse.h"
#include "engine/FigureTable.h"

BestFitOrthogonalEllipse::BestFitOrthogonalEllipse(std::ostream& report)
    : RowModel(report, kFigures[Ellipse], FitMethod::Orthogonal)
{
    // The rotation is an angle; the centre and the semi-axes are lengths.
    unknownIsLength[4] = false;
}

void BestFitOrthogonalEllipse::SetProvisionals()
{
    const StartValues start = DirectEllipse(GivenPoints(), std::size_t(pointCount));
    if (!start.found) {
        RejectStart(start.status, start.reason);
        return;
    }
    for (int j = 0; j < 5; ++j)
        unknownVector(j, 0) = start.unknowns[j];
}

void BestFitOrthogonalEllipse::Normalise()
{
    // Only the squares of the semi-axes shape the figure; the distances
    // take them as they are, so their signs go.
    double a = std::fabs(unknownVector(2, 0));
    double b = std::fabs(unknownVector(3, 0));
    if (unknownVector(2, 0) < 0)
        NegateUnknown(2);
    if (unknownVector(3, 0) < 0)
        NegateUnknown(3);

    // Then as the condition model normalises: the larger semi-axis first,
    // the rotation within one of its full turns.
    double r = unknownVector(4, 0);
    if (BestFitEllipse::NormaliseAxes(a, b, r))
        ExchangeUnknowns(2, 3);
    unknownVector(2, 0) = a;
    unknownVector(3, 0) = b;
    unknownVector(4, 0) = r;
    if (BestFitEllipse::Collapsed(a, b, std::max(maxX - minX, maxY - minY)))
        RejectSolution(BestFitEllipse::kCollapseReason);
}
