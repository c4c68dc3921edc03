#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Runs a pass over the points in fixed blocks of kBlockRows rows: the sums
// of each block start from zero and run over its rows in order, each into
// the block's own place, and the caller adds the blocks' sums in block
// order. The blocks may run on several threads; the fixed blocks and the
// fixed order make the outcome the same, bit for bit, whatever the number
// of threads. The threads are the program's shared pool's
// (engine/parallel/ThreadPool.h), started once for every pass of every fit.
class PassRunner {
public:
    static constexpr std::size_t kBlockRows = 512;

    // Rows [begin, end) of one block into its `sums`, which come zeroed.
    using Block = std::function<void(std::size_t begin, std::size_t end, double* sums)>;

    // Runs `block` over every block of `rows` rows into `sums` (blocks x
    // stride), on up to `threads` threads (0: one per core) when each gets
    // `minBlocksPerThread` blocks or more.
    void Run(std::size_t rows, std::size_t stride, std::vector<double>& sums, int threads,
             std::size_t minBlocksPerThread, const Block& block) const;
};
