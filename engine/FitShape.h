#pragma once

#include <cstdint>

// The figure to fit. The values double as the index of the figure combo box
// and are passed between the document, the views and the engine unchanged.
enum FitShape : std::int32_t {
    Line = 0,
    Circle = 1,
    Ellipse = 2,
};
