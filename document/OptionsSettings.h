#pragma once

#include <cstdint>

#include "engine/FitOptions.h"

// What the Options dialog edits: the document's two original settings and
// the adjustment's method with the orthogonal method's a priori precision
// and significance. None of them is persisted: each run of the program
// starts with these values.
struct OptionsSettings {
    // Report detail level handed to the engine.
    std::int32_t verbosity = 1;
    // Decimals with which the grids show numbers.
    std::int32_t decimals = 6;
    FitMethod method = FitMethod::Condition;
    // A priori standard deviation of one coordinate, for the global test
    // and the standardized residuals; finite and greater than 0.
    double aprioriSigma = 1;
    // Significance of the global test; between 0 and 1.
    double alpha = 0.05;

    bool operator==(const OptionsSettings& other) const
    {
        return verbosity == other.verbosity && decimals == other.decimals && method == other.method &&
               aprioriSigma == other.aprioriSigma && alpha == other.alpha;
    }
};
