/*
 * Scans the lines from the end, so the first prefix match found is the latest one.
 */
#include "cli/FitRun.h"

std::string FailureLine(const std::vector<std::string>& lines)
{
    static const std::string kPrefix = "No solution.";
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->compare(0, kPrefix.size(), kPrefix) == 0)
            return *it;
    return std::string();
}
