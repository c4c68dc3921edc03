#include "engine/parallel/Cores.h"

#include <algorithm>
#include <thread>

std::int32_t AllowedCores(const cpu_set_t& mask)
{
    return std::max(1, CPU_COUNT(&mask));
}

std::int32_t AllowedCores()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0)
        return AllowedCores(mask);
    // More cores than a cpu_set_t holds (over 1024): all of them, then.
    return std::int32_t(std::max(1u, std::thread::hardware_concurrency()));
}
