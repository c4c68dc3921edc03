#pragma once

#include <iosfwd>

#include "engine/FitResult.h"

// The orthogonal method with a precision per point: Fit's overload with a
// PointPrecision (engine/Fit.h) runs the orthogonal models with their
// weighted rows (GaussHelmert.h) through PlainFit, which then calls this.

// For a converged weighted fit: the a priori standard deviations of the
// unknowns and the weighted sum of squares into `fields`, and at verbosity
// 1 and more the report's block that gives them beside the a posteriori
// ones and says which of the two the covariance is scaled by.
void AddPrecisionResults(std::ostream& report, FitResult::Fields& fields);
