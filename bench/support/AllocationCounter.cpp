#include "bench/support/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic because the engine's passes may run on several threads.
std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

// Each block carries its size in front, padded so that the caller's memory
// keeps malloc's alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size + kHeader);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = g_current.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Release(void* memory) noexcept
{
    if (memory == nullptr)
        return;
    void* block = static_cast<char*>(memory) - kHeader;
    g_current.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

// glibc serves blocks above a threshold straight from the kernel and raises
// that threshold, up to 32 MiB, whenever such a block is freed. Repeated fits
// of 10^5 points would then reuse warm heap memory while fits of 10^6 points
// fault in fresh pages every time, which makes the larger sizes look slower
// per point than they are. Pinning the threshold makes every size pay for its
// first touch of memory, as every fit in the program does.
const bool g_mallocPinned = [] {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    return true;
}();

} // namespace

namespace AllocationCounter {

void ResetPeak() { g_peak = g_current.load(); }
std::size_t CurrentBytes() { return g_current; }
std::size_t PeakBytes() { return g_peak; }

} // namespace AllocationCounter

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
