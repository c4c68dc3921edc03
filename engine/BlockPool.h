#pragma once

#include <cstddef>
#include <functional>

// A share of the program's thread pool (engine/parallel/ThreadPool.h) for
// passes over blocks of rows.
//
// A pass is a number of fixed blocks of rows; Run hands out consecutive
// ranges of them to up to Threads() threads, the calling one among them.
// Which thread takes which range varies from run to run, so a pass must
// write what it computes per block into that block's own place and combine
// the blocks afterwards in block order: then the result is the same, bit
// for bit, whatever the number of threads.
class BlockPool {
public:
    // `threads` counts the calling thread; 1 or less runs everything on the
    // caller. No thread is started here: the shared pool's are used.
    explicit BlockPool(int threads);

    int Threads() const { return m_threads; }

    // Calls work(first, last) for consecutive ranges of blocks that together
    // cover [0, blocks) once, and returns when all have returned. An
    // exception thrown by `work` is passed on to the caller (the first one,
    // once every thread has stopped).
    void Run(std::size_t blocks, const std::function<void(std::size_t, std::size_t)>& work) const;

    // The threads a pass of `blocks` blocks is worth sharing among, out of
    // `wanted` (0: one per allowed core, less than 0: one): each gets at
    // least `minBlocksPerThread` blocks, since waking a thread for a small
    // share costs more than the share.
    static int ThreadsFor(std::size_t blocks, int wanted, std::size_t minBlocksPerThread);

private:
    int m_threads;
};
