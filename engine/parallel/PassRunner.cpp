#include "engine/parallel/PassRunner.h"

#include <algorithm>

#include "engine/BlockPool.h"

PassRunner::PassRunner() = default;

PassRunner::~PassRunner() = default;

void PassRunner::Run(std::size_t rows, std::size_t stride, std::vector<double>& sums, int threads,
                     std::size_t minBlocksPerThread, const Block& block)
{
    const std::size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    sums.assign(blocks * stride, 0.0);
    const auto work = [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b)
            block(b * kBlockRows, std::min(rows, (b + 1) * kBlockRows), &sums[b * stride]);
    };
    const int used = BlockPool::ThreadsFor(blocks, threads, minBlocksPerThread);
    if (used <= 1) {
        work(0, blocks);
        return;
    }
    if (!m_pool || m_pool->Threads() != used)
        m_pool = std::make_unique<BlockPool>(used);
    m_pool->Run(blocks, work);
}

void PassRunner::Release()
{
    m_pool.reset();
}
