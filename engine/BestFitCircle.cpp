/*
 * Linearises the circle condition about the current centre and radius, one row per point. The
 * extents supply the first estimate, which must be in unknownVector before the equations are
 * formed. Misclosure evaluates the same condition at a single point.
 */
#include "engine/BestFitCircle.h"

#include <ostream>

#include "engine/FigureTable.h"

BestFitCircle::BestFitCircle(std::ostream& report)
    : BestFit(report, kFigures[Circle].unknownCount)
{
}

double BestFitCircle::Misclosure(double x, double y)
{
    const double a = unknownVector(0, 0);
    const double b = unknownVector(1, 0);
    const double r = unknownVector(2, 0);
    return r * r - (x - a) * (x - a) - (y - b) * (y - b);
}

void BestFitCircle::SetProvisionals()
{
    const double w = maxX - minX;
    const double h = maxY - minY;
    unknownVector(0, 0) = (minX + maxX) * 0.5;
    unknownVector(1, 0) = (minY + maxY) * 0.5;
    // Half the longer side: extents 4 by 2 start with radius 2.
    unknownVector(2, 0) = 0.5 * (h > w ? h : w);
}

void BestFitCircle::FormEquations()
{
    const double a = unknownVector(0, 0);
    const double b = unknownVector(1, 0);
    const double r = unknownVector(2, 0);
    for (std::size_t i = 0; i < std::size_t(pointCount); ++i) {
        const double dx = observations(i, 0) - a;
        const double dy = observations(i, 1) - b;
        // The row holds the condition's derivatives negated, so the solved increment is added to
        // the unknowns.
        designMatrix(i, 0) = -2 * dx;
        designMatrix(i, 1) = -2 * dy;
        designMatrix(i, 2) = -2 * r;
        // A point on the centre gives an infinite weight; the driver turns
        // that into a "No solution." line.
        weightMatrix(i, i) = 1 / (4 * (dx * dx + dy * dy));
        // Positive inside the circle: radius 5 and a point 4 from the centre give 25 - 16 = 9.
        lMatrix(i, 0) = r * r - dx * dx - dy * dy;
    }
}

void BestFitCircle::PrintSolution(std::ostream& stream)
{
    PrintFigureSolution(stream, kFigures[Circle], unknownVector);
}
