#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/Adjustment.h"
#include "engine/FitShape.h"

// The line that says why there is no solution: the last one that begins
// with "No solution."; empty when there is none.
std::string FailureLine(const std::vector<std::string>& lines);
