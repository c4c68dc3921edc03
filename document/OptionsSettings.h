#pragma once

#include <cstdint>

#include "engine/AngleUnit.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"

// What the Options dialog edits: the document's two original settings and
// the fit's settings (the method, the a priori precision and the
// significance levels of the tests). None of them is persisted: each run of
// the program starts with these values (but for the angle unit below).
struct OptionsSettings {
    // Report detail level handed to the engine.
    std::int32_t verbosity = 1;
    // Decimals with which the grids show numbers.
    std::int32_t decimals = 6;
    FitSettings fit;

    // Held values: the figure whose unknowns the dialog offers to hold (the
    // document's current one). The dialog shows it and does not change it.
    FitShape figure = Line;

    // Angle units and the click questions: the window's, not the
    // document's, which the shell hands in and takes back. The unit of the
    // angles in the grids and the Results panel (kept in the program's
    // settings); whether a click in the plot asks before it adds or removes
    // a point (for the run).
    AngleUnit angleUnit = AngleUnit::Radians;
    bool askClicks = true;

    bool operator==(const OptionsSettings& other) const
    {
        return verbosity == other.verbosity && decimals == other.decimals && fit == other.fit &&
               angleUnit == other.angleUnit && askClicks == other.askClicks;
    }
};
