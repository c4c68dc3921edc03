#include "engine/BestFitLine.h"

#include <ostream>
#include <stdexcept>

#include "engine/FigureTable.h"

BestFitLine::BestFitLine(std::ostream& report)
    : RowModel(report)
{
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

void BestFitLine::PrintSolution(std::ostream& stream)
{
    PrintFigureSolution(stream, kFigures[Line], unknownVector);
}
