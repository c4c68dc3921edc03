#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/Adjustment.h"
#include "engine/FitShape.h"

// The line that says why there is no solution: the last one that begins
// with "No solution."; empty when there is none.
std::string FailureLine(const std::vector<std::string>& lines);

// The solution grid's row labels of a figure, in the model's order.
const std::vector<std::string>& UnknownNames(FitShape shape);
