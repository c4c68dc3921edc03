#pragma once

#include <cstdint>

#include <sched.h>

// The cores this process may run on: those of its affinity mask (taskset,
// a container's cpuset), not all the machine has. At least 1. Asked of the
// system on every call; the thread pool asks once.
std::int32_t AllowedCores();

// The cores in an affinity mask, at least 1.
std::int32_t AllowedCores(const cpu_set_t& mask);
