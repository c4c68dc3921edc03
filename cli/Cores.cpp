/*
 * Settles how many fits run at once.
 */
#include "cli/Cores.h"

#include <algorithm>

std::int32_t FitJobs(std::int32_t requested, std::size_t files, std::int32_t allowedCores)
{
    // At least 1, or std::clamp's bounds would cross.
    const std::size_t wanted = std::size_t(std::max(1, requested > 0 ? requested : allowedCores));
    return std::int32_t(std::clamp<std::size_t>(files, 1, wanted));
}
