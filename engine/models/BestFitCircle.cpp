/*
 * Starts the circle's iteration at the middle of the points' extents, with half the longer side as
 * the provisional radius.
 */
#include "engine/models/BestFitCircle.h"

#include <ostream>

#include "engine/FigureTable.h"

BestFitCircle::BestFitCircle(std::ostream& report)
    : RowModel(report, kFigures[Circle])
{
}

void BestFitCircle::SetProvisionals()
{
    const double w = maxX - minX;
    const double h = maxY - minY;
    unknownVector(0, 0) = (minX + maxX) * 0.5;
    unknownVector(1, 0) = (minY + maxY) * 0.5;
    unknownVector(2, 0) = 0.5 * (h > w ? h : w);
}
