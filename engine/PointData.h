#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/PointPrecision.h"

// What a point may carry beside its coordinates, one entry per point in the
// order of the points; each vector is empty when no point carries it, and
// then every point is treated alike (the plain fit, numbered from 1, all
// used, one group).
struct PointData {
    // Each point's covariance (engine/PointPrecision.h).
    PointPrecision precision;
    // Each point's name, as the field book gives it; it names the point in
    // the report's lists, the JSON and the grids.
    std::vector<std::string> ids;
    // Each point's group, for variance components by group.
    std::vector<std::string> groups;
    // 0 leaves the point out of the adjustment; its residual from the
    // figure of the others is still computed and shown.
    std::vector<std::uint8_t> used;

    bool Empty() const { return precision.Empty() && ids.empty() && groups.empty() && used.empty(); }
    bool Used(std::size_t i) const { return used.empty() || used[i] != 0; }
};
