#include "engine/BlockPool.h"

#include <algorithm>

BlockPool::BlockPool(int threads)
{
    for (int k = 1; k < threads; ++k)
        m_workers.emplace_back([this] { WorkerLoop(); });
}

BlockPool::~BlockPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

int BlockPool::ThreadsFor(std::size_t blocks, int wanted, std::size_t minBlocksPerThread)
{
    std::size_t threads = 1;
    if (wanted == 0) {
        // Asked once: the answer comes from the system, slowly enough to be
        // felt on every pass of a fit of a thousand points.
        static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        threads = cores;
    }
    else if (wanted > 0)
        threads = std::size_t(wanted);
    threads = std::min(threads, std::max<std::size_t>(1, blocks / std::max<std::size_t>(1, minBlocksPerThread)));
    return int(threads);
}

void BlockPool::Run(std::size_t blocks, const std::function<void(std::size_t, std::size_t)>& work)
{
    if (blocks == 0)
        return;
    if (m_workers.empty()) {
        work(0, blocks);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work = &work;
        m_blocks = blocks;
        // A few chunks per thread keep the threads evenly busy when some of
        // them start late, without a trip to the lock for every block.
        m_chunk = std::max<std::size_t>(1, blocks / (std::size_t(Threads()) * 4));
        m_next = 0;
        m_error = nullptr;
        ++m_generation;
    }
    m_wake.notify_all();
    Drain();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_work = nullptr;
    if (m_error) {
        std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

void BlockPool::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_busy;
    while (m_next < m_blocks) {
        const std::size_t first = m_next;
        const std::size_t last = std::min(m_blocks, first + m_chunk);
        m_next = last;
        const auto* work = m_work;
        lock.unlock();
        try {
            (*work)(first, last);
        } catch (...) {
            lock.lock();
            if (!m_error)
                m_error = std::current_exception();
            // The others stop at their next chunk.
            m_next = m_blocks;
            continue;
        }
        lock.lock();
    }
    if (--m_busy == 0)
        m_done.notify_all();
}

void BlockPool::WorkerLoop()
{
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
        }
        Drain();
    }
}
