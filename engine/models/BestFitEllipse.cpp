/*
 * Starts the ellipse's iteration from the points' extents and brings its unknowns to normal form,
 * larger semi-axis first and the rotation turned to match. A result whose smaller semi-axis has
 * collapsed is rejected.
 */
#include "engine/models/BestFitEllipse.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "engine/FigureTable.h"

BestFitEllipse::BestFitEllipse(std::ostream& report)
    : RowModel(report, kFigures[Ellipse])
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

bool BestFitEllipse::NormaliseAxes(double& a, double& b, double& rotation)
{
    rotation = ReduceRotation(rotation, kAdjustedRotationTolerance);
    // The margin keeps rounding from exchanging the axes of a near-circle: at a = 5 it is 6e-9.
    if (!(b > a + (std::fabs(a) * 1e-9 + 1e-9)))
        return false;
    std::swap(a, b);
    // The same ellipse, measured from its other axis: a = 2, b = 3 at rotation 0 becomes a = 3, b
    // = 2 at three quarters of a turn.
    rotation -= kQuarterTurn;
    if (rotation < -kAdjustedRotationTolerance)
        rotation += kFullTurn;
    return true;
}

bool BestFitEllipse::Collapsed(double a, double b, double largerSide)
{
    return std::min(std::fabs(a), std::fabs(b)) < kCollapseRatio * largerSide;
}

void BestFitEllipse::Normalise()
{
    double a = unknownVector(2, 0);
    double b = unknownVector(3, 0);
    double r = unknownVector(4, 0);
    if (NormaliseAxes(a, b, r))
        ExchangeUnknowns(2, 3);
    unknownVector(2, 0) = a;
    unknownVector(3, 0) = b;
    unknownVector(4, 0) = r;
    // For extents of 10 by 4, a semi-axis below 1e-5 is rejected.
    if (Collapsed(a, b, std::max(maxX - minX, maxY - minY)))
        RejectSolution(kCollapseReason);
}
