#pragma once

#include <cstdint>
#include <vector>

#include "engine/FitResult.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"
#include "engine/PointData.h"
#include "engine/PointPrecision.h"

class FitObserver;

// One adjustment of a set of points as the program makes it: the document
// and the command line both come here, so that they give the same report
// and the same result for the same points, figure, verbosity and settings.
//
// Fits `shape` to `points` (x and y interleaved) with the engine that
// CreateBestFit makes for the settings' method, in one Solve, its report
// written at `verbosity`. Never throws: every failure, among them the line
// model's points that all share one x and memory running out, is a result
// whose status says why and whose report ends in a "No solution." line.
// `observer` is told of every iteration and may stop the fit (its status is
// then Cancelled); it must outlive the call. Settings that are not valid
// (FitSettings::IsValid) are the caller's to refuse before.
//
// With the settings' robust estimation (FitSettings::RobustWanted) the
// points it rejects are left out of that adjustment first
// (engine/robust/RobustFit.h); the result still has every point.
FitResult Fit(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
              const FitSettings& settings, FitObserver* observer = nullptr);

// The same with a precision per point (engine/PointPrecision.h): with an
// empty one exactly the fit above; otherwise the orthogonal method's
// rigorous Gauss-Helmert adjustment with each point's own covariance
// (engine/weighted/GaussHelmert.h), with sigma0 = 1 in place of the
// settings' aprioriSigma, since the points' standard deviations are
// absolute, and the a priori standard deviations of the unknowns and the
// weighted sum of squares in the result and in a block of the report. A
// precision that PointPrecision::IsValid refuses is the caller's to refuse
// before; here it ends in Rejected with IsValid's reason.
FitResult Fit(const std::vector<double>& points, const PointPrecision& precision, FitShape shape,
              std::int32_t verbosity, const FitSettings& settings, FitObserver* observer = nullptr);

// The fit with what the points carry beside their coordinates
// (engine/PointData.h): their precision, names, groups and which are used.
FitResult Fit(const std::vector<double>& points, const PointData& data, FitShape shape, std::int32_t verbosity,
              const FitSettings& settings, FitObserver* observer = nullptr);
