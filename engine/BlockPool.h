#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that share the passes over the points of one adjustment.
//
// A pass is a number of fixed blocks of rows; Run hands them out to the
// pool's threads and the calling thread until all are done. Which thread
// takes which block varies from run to run, so a pass must write what it
// computes per block into that block's own place and combine the blocks
// afterwards in block order: then the result is the same, bit for bit,
// whatever the number of threads.
class BlockPool {
public:
    // `threads` counts the calling thread; 1 or less makes a pool that runs
    // everything on the caller.
    explicit BlockPool(int threads);
    ~BlockPool();

    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    int Threads() const { return int(m_workers.size()) + 1; }

    // Calls work(first, last) for consecutive ranges of blocks that together
    // cover [0, blocks) once, and returns when all have returned. An
    // exception thrown by `work` is passed on to the caller (the first one,
    // once every thread has stopped).
    void Run(std::size_t blocks, const std::function<void(std::size_t, std::size_t)>& work);

    // The threads a pass of `blocks` blocks is worth sharing among, out of
    // `wanted` (0: one per core, less than 0: one): each gets at least
    // `minBlocksPerThread` blocks, since waking a thread for a small share
    // costs more than the share.
    static int ThreadsFor(std::size_t blocks, int wanted, std::size_t minBlocksPerThread);

private:
    void WorkerLoop();
    void Drain();

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // The pass in progress: guarded by m_mutex, but for m_next, which the
    // threads advance under it too (a pass has a few dozen chunks at most).
    const std::function<void(std::size_t, std::size_t)>* m_work = nullptr;
    std::size_t m_blocks = 0;
    std::size_t m_chunk = 1;
    std::size_t m_next = 0;
    std::size_t m_generation = 0;
    int m_busy = 0;
    bool m_stopping = false;
    std::exception_ptr m_error;
};
