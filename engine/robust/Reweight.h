#pragma once

#include <cstddef>
#include <vector>

#include "engine/FitShape.h"
#include "engine/robust/RobustOptions.h"

// The small geometric fits of the robust estimation: a weighted
// orthogonal-distance fit of a few thousand points and the iterative
// reweighting built on it. They only steer which points are kept; the
// figure the result gives is always the rigorous adjustment's.

// Minimises the sum of w_i d_i^2 of the signed orthogonal distances d_i of
// the `count` points (x and y interleaved) from the figure, starting at
// `unknowns` (the line needs none: its fit is in closed form). A weight of 0
// leaves a point out. False, with `unknowns` as they were, when the points
// of positive weight determine no figure or the iteration does not settle.
bool WeightedFigureFit(FitShape shape, const double* points, std::size_t count, const std::vector<double>& weights,
                       double* unknowns);

// The start of an unweighted fit from the direct fits that cannot collapse
// (OrthogonalGeometry.h); false when there is none.
bool DirectStart(FitShape shape, const double* points, std::size_t count, double* unknowns);

// The weight of a point at distance d for the scale s (an estimate of the
// points' standard deviation): 1 within kReweightTuning s.
double RobustWeight(Reweighting kind, double d, double s);
constexpr double kReweightTuning = 2;

// Iteratively reweighted least squares: weights from the distances by
// RobustWeight, the weighted fit again, until no weight changes by more
// than 1e-4 (at most 30 rounds). False when a refit fails; `unknowns` are
// then those of the last figure that was found.
bool Reweight(FitShape shape, const double* points, std::size_t count, Reweighting kind, double scale,
              double* unknowns);
