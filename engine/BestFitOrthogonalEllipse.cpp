#include "engine/BestFitOrthogonalEllipse.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "engine/BestFitEllipse.h"
#include "engine/FigureTable.h"

BestFitOrthogonalEllipse::BestFitOrthogonalEllipse(std::ostream& report)
    : RowModel(report)
{
    // The rotation is an angle; the centre and the semi-axes are lengths.
    unknownIsLength[4] = false;
    makesTests = true;
    halvesGrowingSteps = true;
    LabelUnknowns(kFigures[Ellipse]);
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
    double r = ReduceRotation(unknownVector(4, 0), kAdjustedRotationTolerance);
    if (b > a + (a * 1e-9 + 1e-9)) {
        std::swap(a, b);
        ExchangeUnknowns(2, 3);
        r -= kQuarterTurn;
        if (r < -kAdjustedRotationTolerance)
            r += kFullTurn;
    }
    unknownVector(2, 0) = a;
    unknownVector(3, 0) = b;
    unknownVector(4, 0) = r;

    const double largerSide = std::max(maxX - minX, maxY - minY);
    if (std::min(a, b) < BestFitEllipse::kCollapseRatio * largerSide)
        RejectSolution("The ellipse degenerates (its semi-axes shrink towards zero): "
                       "these points do not determine an ellipse.");
}

void BestFitOrthogonalEllipse::PrintSolution(std::ostream& stream)
{
    PrintFigureSolution(stream, kFigures[Ellipse], unknownVector);
}
