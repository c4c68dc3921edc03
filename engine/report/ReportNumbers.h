#pragma once

#include <cstdio>
#include <string>

// A value of the orthogonal report's own blocks with six significant
// digits: a standard deviation of 2e-7 or a significance of 1e-20 must not
// read 0.000000, as six fixed decimals would show it.
inline std::string Significant(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
