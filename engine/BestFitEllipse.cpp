#include "engine/BestFitEllipse.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "engine/FigureTable.h"

BestFitEllipse::BestFitEllipse(std::ostream& report)
    : BestFit(report, kFigures[Ellipse].unknownCount)
{
}

double BestFitEllipse::Misclosure(double x, double y)
{
    const double xc = unknownVector(0, 0);
    const double yc = unknownVector(1, 0);
    const double a = unknownVector(2, 0);
    const double b = unknownVector(3, 0);
    const double t = unknownVector(4, 0);
    const double s = std::sin(t);
    const double c = std::cos(t);
    const double dx = x - xc;
    const double dy = y - yc;
    const double u = dx * c + dy * s;
    const double w = dy * c - dx * s;
    return w * w / (b * b) + u * u / (a * a) - 1;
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

void BestFitEllipse::FormEquations()
{
    const double xc = unknownVector(0, 0);
    const double yc = unknownVector(1, 0);
    const double a = unknownVector(2, 0);
    const double b = unknownVector(3, 0);
    const double t = unknownVector(4, 0);
    const double s = std::sin(t);
    const double c = std::cos(t);
    const double a2 = a * a;
    const double b2 = b * b;
    for (std::size_t i = 0; i < std::size_t(pointCount); ++i) {
        const double dx = observations(i, 0) - xc;
        const double dy = observations(i, 1) - yc;
        const double u = dx * c + dy * s;
        const double w = dy * c - dx * s;
        const double U = u * b2;
        const double W = w * a2;
        const double a0 = 2 * (W * s - U * c);
        const double a1 = -2 * (U * s + W * c);
        designMatrix(i, 0) = a0;
        designMatrix(i, 1) = a1;
        designMatrix(i, 2) = 2 * a * (w * w - b2);
        designMatrix(i, 3) = 2 * b * (u * u - a2);
        designMatrix(i, 4) = 2 * u * w * (b2 - a2);
        weightMatrix(i, i) = 1 / (a0 * a0 + a1 * a1);
        lMatrix(i, 0) = a2 * b2 - b2 * u * u - a2 * w * w;
    }
}

void BestFitEllipse::Normalise()
{
    double a = unknownVector(2, 0);
    double b = unknownVector(3, 0);
    double r = ReduceRotation(unknownVector(4, 0), kAdjustedRotationTolerance);
    if (b > a + (std::fabs(a) * 1e-9 + 1e-9)) {
        std::swap(a, b);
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
