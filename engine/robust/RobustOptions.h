#pragma once

#include <cstdint>

// The choices of the robust estimation against gross errors: a consensus
// search over minimal samples, an iterative reweighting, or both, ahead of
// the rigorous adjustment of the points they keep. Both off by default.

// How the consensus search scores a figure drawn through a minimal sample.
enum class RobustMethod {
    None,
    // Truncated quadratic cost: the sum of min(d^2, T^2) over the points.
    Msac,
    // Least median of squares: the median of the squared distances.
    Lmeds,
};

// The weight function of the iterative reweighting.
enum class Reweighting {
    None,
    // Full weight within c s, c s / |d| beyond: large errors keep a little.
    Huber,
    // Krarup's Danish method: full weight within c s, falling as
    // exp(1 - (d / (c s))^2) beyond, so that large errors lose all of it.
    Danish,
};

// The seed of the consensus search when none is given.
constexpr std::uint64_t kDefaultRobustSeed = 1;

// Names as the command line and the JSON give them ("msac", "huber"; "none").
const char* RobustMethodName(RobustMethod method);
const char* ReweightingName(Reweighting reweighting);
