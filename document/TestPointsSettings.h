#pragma once

#include <cstdint>

#include "engine/FitShape.h"

// What the Generate dialog edits in place and the generation flow reads:
// the figure to generate and fit, the number of points, the figure's five
// parameters and the random error level. The same defaults serve every
// figure and every command; nothing is remembered between commands.
//
// Meaning of the parameters by figure:
//   line:    gradient, Y-intercept, -, -, -
//   circle:  centre x, centre y, radius, -, -
//   ellipse: centre x, centre y, semi-major axis (along x before rotation),
//            semi-minor axis, rotation in radians
struct TestPointsSettings {
    std::int32_t figure = Line;
    std::int32_t count = 20;
    double parameters[5] = {0, 100, 50, 25, 0.5};
    std::int32_t errorLevel = 1;  // the slider position 0 ... 10

    static TestPointsSettings Defaults(FitShape figure)
    {
        TestPointsSettings settings;
        settings.figure = figure;
        return settings;
    }
};
