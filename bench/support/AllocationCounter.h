#pragma once

#include <cstddef>

// Heap accounting for the benchmarks: the executable that links this gets a
// global operator new and delete that count the bytes currently allocated
// and the highest count since the last reset, over all threads.
namespace AllocationCounter {

void ResetPeak();
std::size_t CurrentBytes();
std::size_t PeakBytes();

} // namespace AllocationCounter
