#include "engine/BlockPool.h"

#include <algorithm>

#include "engine/parallel/ThreadPool.h"

BlockPool::BlockPool(int threads)
    : m_threads(std::max(1, threads))
{
}

int BlockPool::ThreadsFor(std::size_t blocks, int wanted, std::size_t minBlocksPerThread)
{
    std::size_t threads = 1;
    if (wanted == 0)
        threads = std::size_t(ThreadPool::Shared().DefaultThreads());
    else if (wanted > 0)
        threads = std::size_t(wanted);
    threads = std::min(threads, std::max<std::size_t>(1, blocks / std::max<std::size_t>(1, minBlocksPerThread)));
    return int(threads);
}

void BlockPool::Run(std::size_t blocks, const std::function<void(std::size_t, std::size_t)>& work) const
{
    if (blocks == 0)
        return;
    if (m_threads <= 1) {
        work(0, blocks);
        return;
    }
    // A few ranges per thread keep the threads evenly busy when some of
    // them start late, without a trip to the pool for every block.
    const std::size_t chunk = std::max<std::size_t>(1, blocks / (std::size_t(m_threads) * 4));
    const std::size_t ranges = (blocks + chunk - 1) / chunk;
    ParallelFor(ranges, m_threads, [&](std::size_t range) {
        work(range * chunk, std::min(blocks, (range + 1) * chunk));
    });
}
