#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "bench/support/AllocationCounter.h"

// The peak heap of one operation above what was held before it: the larger
// of operator new's own count (AllocationCounter) and of what malloc holds,
// which a watcher thread samples every 2 ms, since Qt allocates its
// containers with malloc directly.
class HeapPeak {
public:
    HeapPeak()
    {
        malloc_trim(0);
        m_baseNew = AllocationCounter::CurrentBytes();
        AllocationCounter::ResetPeak();
        m_baseHeap = InUse();
        m_peakHeap = m_baseHeap;
        m_watcher = std::thread([this] {
            while (!m_stop.load()) {
                Sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }

    ~HeapPeak()
    {
        if (m_watcher.joinable())
            Stop();
    }

    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // Bytes; call once, when the operation has ended.
    double Stop()
    {
        m_stop = true;
        m_watcher.join();
        Sample();
        const double heap = m_peakHeap.load() - m_baseHeap;
        const double news = double(AllocationCounter::PeakBytes() - m_baseNew);
        return std::max(heap, news);
    }

private:
    static double InUse()
    {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks + info.hblkhd);
    }

    void Sample()
    {
        const double now = InUse();
        double peak = m_peakHeap.load();
        while (now > peak && !m_peakHeap.compare_exchange_weak(peak, now)) {
        }
    }

    std::size_t m_baseNew = 0;
    double m_baseHeap = 0;
    std::atomic<double> m_peakHeap{0};
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};

// The time per point of a benchmark whose every iteration handles `points`
// points, and the peak heap per point (left out when negative).
inline void ReportPerPoint(benchmark::State& state, std::int64_t points, double peakBytes)
{
    state.counters["ns_per_point"] =
        benchmark::Counter(double(state.iterations()) * double(points) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (peakBytes >= 0)
        state.counters["peak_B_per_point"] = peakBytes / double(points);
}
