#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/FitShape.h"
#include "engine/robust/RobustOptions.h"

// The seeded consensus search: figures through minimal samples of the
// points, each scored by MSAC's truncated quadratic cost or by the median
// of its squared distances (LMedS), the best kept.
//
// Sample k's points come from a counter-based generator seeded by (seed, k)
// alone, and the samples are scored in parallel, each into a place of its
// own; the best is the least cost, the lower sample index on a tie. The
// outcome therefore depends on the seed and the points only, never on the
// number of threads.

// Samples drawn: the usual count for finding one free of gross errors with
// confidence 0.99 when half the points are such errors, (log 0.01 /
// log(1 - 0.5^m)) rounded up for samples of m points: 17 for a line, 35 for
// a circle, 146 for an ellipse.
std::size_t ConsensusSampleCount(FitShape shape);

// A number from the seed and a counter (splitmix64): the same on every
// machine, for every counter on its own.
std::uint64_t CounterRandom(std::uint64_t seed, std::uint64_t counter);

struct ConsensusOutcome {
    bool found = false;
    double unknowns[5] = {0, 0, 0, 0, 0};
    // The best sample's robust scale, 1.4826 (1 + 5 / (n - m)) sqrt(median
    // of its squared distances): the standard deviation of the points the
    // figure fits, whatever the gross errors among the others.
    double scale = 0;
    std::size_t samples = 0;
};

// Searches the `count` points (x and y interleaved). `threshold` is MSAC's
// inlier distance; 0 asks for `critical` times the scale of the best sample
// by LMedS, the sum then taken again with that threshold.
ConsensusOutcome ConsensusSearch(FitShape shape, const double* points, std::size_t count, RobustMethod method,
                                 double threshold, double critical, std::uint64_t seed, int threads);

// 1.4826 (1 + 5 / (count - sampleSize)) times the median of |d|: the
// median's estimate of the standard deviation, with the small-sample
// correction of Rousseeuw and Leroy. `d` is reordered.
double MedianScale(std::vector<double>& d, std::size_t sampleSize);
