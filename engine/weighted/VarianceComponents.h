#pragma once

#include <cstdint>
#include <vector>

#include "engine/FitResult.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"
#include "engine/PointData.h"

class FitObserver;

// Variance components by group (FitSettings::varianceComponents): Helmert's
// estimation, in Förstner's iteration, of one variance factor per group of
// points (PointData::groups; without groups all the points are one group).
//
// Each point's covariance is its precision (or sigma0^2 I without one)
// times its group's factor, every factor 1 at the start. Each round fits
// the used points with these covariances and sets
//     factor_g <- factor_g * Omega_g / r_g,
// Omega_g the sum of the group's points' v_i^T S_i^-1 v_i and r_g the sum
// of their redundancy numbers, until no factor changes by 1e-10 of itself
// (or 100 rounds, which the report then says). A group whose redundancy is
// near 0 keeps its factor. The result is the weighted fit with the
// estimated covariances, at `verbosity`, and its report ends with the
// groups' block; each group's sigma is sqrt(factor) times its a priori
// standard deviation of unit weight (sigma0 without a precision, 1 with
// one, whose standard deviations are absolute).
FitResult FitVarianceComponents(const std::vector<double>& points, const PointData& data, FitShape shape,
                                std::int32_t verbosity, const FitSettings& settings, FitObserver* observer);

// The groups' factors applied to the points' covariances: the precision
// that FitVarianceComponents fits with for the factors `factors` of the
// groups `groupOf` (each point's group, an index into `factors`).
PointPrecision ScaledPrecision(std::size_t pointCount, const PointPrecision& precision, double sigma0,
                               const std::vector<std::size_t>& groupOf, const std::vector<double>& factors);
