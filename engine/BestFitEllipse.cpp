#include "engine/BestFitEllipse.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "engine/FigureTable.h"

BestFitEllipse::BestFitEllipse(std::ostream& report)
    : RowModel(report)
{
    // The rotation is an angle; the centre and the semi-axes are lengths.
    unknownIsLength[4] = false;
}

void BestFitEllipse::SetProvisionals()
{
    const double width = maxX - minX;
    const double height = maxY - minY;
    unknownVector(0, 0) = (minX + maxX) * 0.5;
    unknownVector(1, 0) = (minY + maxY) * 0.5;
    unknownVector(2, 0) = 0.5 * (height > width ? height : width);
    unknownVector(3, 0) = 0.5 * (height < width ? height : width);
    // The diagonal of the extents, not an axis: an axis-parallel ellipse
    // starts rotated and the iteration turns it back.
    unknownVector(4, 0) = std::atan(height / width);
}

void BestFitEllipse::Normalise()
{
    double a = unknownVector(2, 0);
    double b = unknownVector(3, 0);
    double r = ReduceRotation(unknownVector(4, 0), kAdjustedRotationTolerance);
    if (b > a + (std::fabs(a) * 1e-9 + 1e-9)) {
        std::swap(a, b);
        ExchangeUnknowns(2, 3);
        r -= kQuarterTurn;
        if (r < -1e-9)
            r += kFullTurn;
    }
    unknownVector(2, 0) = a;
    unknownVector(3, 0) = b;
    unknownVector(4, 0) = r;

    // On points that an ellipse fits poorly (a short arc, say) the iteration
    // can halve both semi-axes on every step until the increments fall below
    // the threshold, and "converge" on a point-sized ellipse.
    const double largerSide = std::max(maxX - minX, maxY - minY);
    if (std::min(std::fabs(a), std::fabs(b)) < kCollapseRatio * largerSide)
        RejectSolution("The ellipse degenerates (its semi-axes shrink towards zero): "
                       "these points do not determine an ellipse.");
}

void BestFitEllipse::PrintSolution(std::ostream& stream)
{
    PrintFigureSolution(stream, kFigures[Ellipse], unknownVector);
}
