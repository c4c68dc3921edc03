#pragma once

#include <cstdint>
#include <vector>

#include "engine/FitResult.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"

class FitObserver;
struct PointPrecision;

// The two ways Fit (engine/Fit.h) adjusts: plain, and robust against gross
// errors when the settings ask for a consensus search or a reweighting.

// The adjustment of all the points. `pointNumbers` (null for none) gives
// each point's 0-based index in the caller's numbering, for the report's
// point numbers, when the points are a selection of the caller's.
// `precision` (null for none) gives each point its covariance, for the
// weighted orthogonal fit.
FitResult PlainFit(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
                   const FitSettings& settings, FitObserver* observer,
                   const std::vector<std::int32_t>* pointNumbers, const PointPrecision* precision = nullptr);

// The robust estimation: the consensus search and the reweighting decide,
// on all the points or (beyond 4096) on 4096 of them drawn by the seed, a
// figure and an inlier threshold; the points farther from that figure than
// the threshold are rejected, and the rest get the rigorous adjustment of
// PlainFit with all its statistics. The result holds every point, the
// rejected ones with their residuals from the adjusted figure, and the
// report ends with what was rejected.
FitResult RobustFit(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
                    const FitSettings& settings, FitObserver* observer);
