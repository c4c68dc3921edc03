#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/parallel/Cores.h"

// How many of `files` halvemorrin-fit fits at the same time: `requested`
// (--jobs) when given, else one per allowed core; never more than there are
// files, since each thread holds its file's points and results.
std::int32_t FitJobs(std::int32_t requested, std::size_t files, std::int32_t allowedCores);
