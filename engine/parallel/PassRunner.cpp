#include "engine/parallel/PassRunner.h"

#include <algorithm>

#include "engine/BlockPool.h"

void PassRunner::Run(std::size_t rows, std::size_t stride, std::vector<double>& sums, int threads,
                     std::size_t minBlocksPerThread, const Block& block) const
{
    const std::size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    sums.assign(blocks * stride, 0.0);
    const auto work = [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b)
            block(b * kBlockRows, std::min(rows, (b + 1) * kBlockRows), &sums[b * stride]);
    };
    const int used = BlockPool::ThreadsFor(blocks, threads, minBlocksPerThread);
    BlockPool(used).Run(blocks, work);
}
