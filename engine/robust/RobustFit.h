#pragma once

#include <cstdint>
#include <string>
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
// weighted orthogonal fit. `ids` (null for none) names the points in the
// caller's numbering, for the report's lists of points.
FitResult PlainFit(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
                   const FitSettings& settings, FitObserver* observer,
                   const std::vector<std::int32_t>* pointNumbers, const PointPrecision* precision = nullptr,
                   const std::vector<std::string>* ids = nullptr);

// The robust estimation: the consensus search and the reweighting decide,
// on all the points or (beyond 4096) on 4096 of them drawn by the seed, a
// figure and an inlier threshold; the points farther from that figure than
// the threshold are rejected, and the rest get the rigorous adjustment of
// PlainFit with all its statistics. The result holds every point, the
// rejected ones with their residuals from the adjusted figure, and the
// report ends with what was rejected.
FitResult RobustFit(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
                    const FitSettings& settings, FitObserver* observer,
                    const std::vector<std::string>* ids = nullptr);

// Every one of `points` in the fields of the adjustment of the others:
// the points of `setAside` (0-based, in point order) get their residual and
// adjusted point from the adjusted figure as the method gives them to the
// adjusted points (the orthogonal distance and the foot point, or the
// condition's residual), redundancy 0 and no standardized residual; the
// flagged points are renumbered from the others' to the caller's. Returns
// their residuals, in the order of `setAside` (0 when not solved).
std::vector<double> MergeSetAside(FitShape shape, const std::vector<double>& points,
                                  const std::vector<std::int32_t>& setAside, FitResult::Fields& fields);
