#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/FitArguments.h"
#include "engine/FitShape.h"
#include "engine/LineBearing.h"

// The plot window's picture of one fit, drawn by the same renderer into an
// image of this size.
constexpr int kPlotImageWidth = 800;
constexpr int kPlotImageHeight = 600;

// Draws the points in red, the fitted figure in black and the adjusted
// points in blue, exactly as the plot window does for the same data (empty
// `adjusted` and `solution` for a failed fit), and writes it to `path` as a
// PNG, an SVG or a one-page PDF. The file is replaced only once the picture is complete.
//
// Needs no display: when the process has no Qt application yet, one is made
// for the call on the offscreen platform (unless QT_QPA_PLATFORM names
// another) and removed again, the process's C locale restored.
//
// `flagged` names the points the outlier test flagged, drawn as the plot
// window draws them (the orthogonal method's; none otherwise), and
// `rejected` those the robust estimation rejected. A `line` is drawn from
// its bearing (PlotRenderer::SetLine and LineOf), north-south too.
//
// False with a message naming the file when it cannot be written.
bool WritePlotImage(const std::string& path, PlotFormat format, FitShape shape,
                    const std::vector<double>& points, const std::vector<double>& adjusted,
                    const std::vector<double>& solution, std::string& error,
                    const std::vector<std::size_t>& flagged = {}, const std::vector<std::size_t>& rejected = {},
                    const std::optional<LineBearing>& line = std::nullopt);
