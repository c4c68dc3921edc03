#include "engine/BestFitLine.h"

#include <ostream>
#include <stdexcept>

#include "engine/FigureTable.h"

BestFitLine::BestFitLine(std::ostream& report)
    : BestFit(report, kFigures[Line].unknownCount)
{
}

double BestFitLine::Misclosure(double x, double y)
{
    return y - (unknownVector(0, 0) * x + unknownVector(1, 0));
}

void BestFitLine::SetProvisionals()
{
    // The provisional line joins the lower-left and upper-right corners of
    // the extents. With every x equal there is no such line; callers rely on
    // this exact exception and message.
    if (maxX - minX == 0)
        throw std::out_of_range("division by zero");
    const double m = (maxY - minY) / (maxX - minX);
    unknownVector(0, 0) = m;
    unknownVector(1, 0) = minY - minX * m;
}

void BestFitLine::FormEquations()
{
    const double m = unknownVector(0, 0);
    const double c = unknownVector(1, 0);
    for (std::size_t i = 0; i < std::size_t(pointCount); ++i) {
        const double x = observations(i, 0);
        designMatrix(i, 0) = x;
        designMatrix(i, 1) = 1;
        weightMatrix(i, i) = 1;
        lMatrix(i, 0) = observations(i, 1) - (m * x + c);
    }
}

void BestFitLine::ObservationCorrection(std::int32_t i, double& cx, double& cy)
{
    cx = 0;
    cy = residualVector(i, 0);
}

void BestFitLine::PrintSolution(std::ostream& stream)
{
    PrintFigureSolution(stream, kFigures[Line], unknownVector);
}
