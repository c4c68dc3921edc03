#pragma once

#include <cstdint>

#include "engine/FitSettings.h"
#include "engine/FitShape.h"

// What the Options dialog edits: the document's two original settings and
// the fit's settings (the method, the a priori precision and the
// significance levels of the tests). None of them is persisted: each run of
// the program starts with these values.
struct OptionsSettings {
    // Report detail level handed to the engine.
    std::int32_t verbosity = 1;
    // Decimals with which the grids show numbers.
    std::int32_t decimals = 6;
    FitSettings fit;

    // Held values: the figure whose unknowns the dialog offers to hold (the
    // document's current one). The dialog shows it and does not change it.
    FitShape figure = Line;

    bool operator==(const OptionsSettings& other) const
    {
        return verbosity == other.verbosity && decimals == other.decimals && fit == other.fit;
    }
};
