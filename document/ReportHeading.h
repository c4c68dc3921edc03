#pragma once

#include <string>
#include <vector>

#include "engine/FitSettings.h"
#include "engine/FitShape.h"

// What a report is of, as the window's report pane, its report files and
// halvemorrin-fit's --report name it above the engine's text: the points
// file, the figure, the method with its settings, and when it was fitted.
// The engine's report itself never carries it.
struct ReportHeading {
    // The points file as the user named it (UTF-8), or "Untitled".
    std::string file;
    FitShape shape = Line;
    FitSettings settings;
    // When the fit was made, "2026-12-21 19:30:05" in local time.
    std::string fitted;
};

// "condition equations" or "orthogonal distances".
std::string MethodName(FitMethod method);

// The fewest digits that read back to exactly `value` ("0.05", "1e-05").
std::string ShortestNumber(double value);

// "σ0 = 1, α = 0.05, α0 = 0.001", with a note for the condition method,
// which makes no tests.
std::string SettingsText(const FitSettings& settings);

// The heading's lines, UTF-8, in this order: the file, the figure and
// method, the settings, the time.
std::vector<std::string> ReportHeadingLines(const ReportHeading& heading);
