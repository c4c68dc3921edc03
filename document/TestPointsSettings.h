#pragma once

#include <cstdint>

#include "engine/FigureTable.h"
#include "engine/FitShape.h"

// What the Generate dialog edits in place and the generation flow reads:
// the figure to generate and fit, the number of points, the figure's five
// parameters and the random error level. The same defaults serve every
// figure and every command; nothing is remembered between commands. What
// each parameter means for a figure is its row in kFigures.
struct TestPointsSettings {
    // More points than this would take the adjustment minutes and gigabytes:
    // the dialog and the command line take a larger count for a slip of the
    // finger.
    static constexpr std::int32_t kMaxCount = 10000000;

    FitShape figure = Line;
    std::int32_t count = 20;
    double parameters[kFigureParameterCount] = {
        kFigures[Line].parameters[0].defaultValue, kFigures[Line].parameters[1].defaultValue,
        kFigures[Line].parameters[2].defaultValue, kFigures[Line].parameters[3].defaultValue,
        kFigures[Line].parameters[4].defaultValue};
    std::int32_t errorLevel = 1;  // the slider position 0 ... 10

    static TestPointsSettings Defaults(FitShape figure)
    {
        TestPointsSettings settings;
        settings.figure = figure;
        if (const FigureInfo* info = FindFigure(figure))
            for (int i = 0; i < kFigureParameterCount; ++i)
                settings.parameters[i] = info->parameters[i].defaultValue;
        return settings;
    }
};
