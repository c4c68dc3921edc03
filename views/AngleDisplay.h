#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "engine/AngleUnit.h"
#include "engine/FitShape.h"

// How the window shows a fit's angles: the solution grid and the Results
// panel read them from here, so that the two cannot disagree. The report
// and the result keep radians as the adjustment gave them.

// A rotation of `radians` as shown with `places` decimals in `unit`:
// reduced to [0, half turn) (HalfTurnRotation) and converted; a value that
// would be written as the half turn itself (179.9999999 as "180.000000")
// is shown as the 0 it stands for.
double ShownRotation(double radians, AngleUnit unit, int places);

// The figure's unknowns as shown: the rotation as above, the rest as they
// are. The standard deviations the same, the rotation's only converted.
std::vector<double> ShownUnknowns(FitShape figure, const std::vector<double>& solution, AngleUnit unit,
                                  int places);
std::vector<double> ShownStdDevs(FitShape figure, const std::vector<double>& stdDevs, AngleUnit unit);

// The row labels of the figure's unknowns, the rotation's naming `unit`
// ("Ellipse rotation (°)"); in radians they are the figure table's names.
QStringList UnknownLabels(FitShape figure, AngleUnit unit);

// "Line bearing (°)": the Results panel's row of a line's direction.
QString BearingLabel(AngleUnit unit);
