#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/FitResult.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"
#include "engine/PointData.h"

class FitObserver;

// The fit of the points a PointData marks as used, with their precision
// and names; Fit's overload with a PointData (engine/Fit.h) comes here.
//
// Only the used points are adjusted; the result still holds every point,
// the left-out ones with their residual and adjusted point from the
// adjusted figure as robust estimation gives its rejected points
// (MergeSetAside in engine/robust/RobustFit.h), and the report ends with
// the list of the points left out. Robust estimation is refused together
// with points left out: its rejections would be counted among points the
// user has already taken out. With every point used, no precision and no
// names, the fit and its report are exactly Fit's without a PointData.
// `lastBlocks`, report text of the caller's own, goes after the fit's
// blocks and before the list of the points left out, when solved.
FitResult FitUsedPoints(const std::vector<double>& points, const PointData& data, FitShape shape,
                        std::int32_t verbosity, const FitSettings& settings, FitObserver* observer,
                        const std::string& lastBlocks = std::string());

// The same result with the points' flags and names attached (Used(),
// PointIds()) for `pointCount` points.
FitResult WithPointsNamed(const FitResult& result, std::size_t pointCount, const PointData& data);
