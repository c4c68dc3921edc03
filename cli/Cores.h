#pragma once

#include <cstddef>
#include <cstdint>

#include <sched.h>

// The cores this process may run on: those of its affinity mask (taskset,
// a container's cpuset), not all the machine has. At least 1.
std::int32_t AllowedCores();

// The cores in an affinity mask, at least 1.
std::int32_t AllowedCores(const cpu_set_t& mask);

// How many of `files` halvemorrin-fit fits at the same time: `requested`
// (--jobs) when given, else one per allowed core; never more than there are
// files, since each thread holds its file's points and results.
std::int32_t FitJobs(std::int32_t requested, std::size_t files, std::int32_t allowedCores);
