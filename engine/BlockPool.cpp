#include "engine/BlockPool.h"

#include <algorithm>

BlockPool::BlockPool(int threads)
{
    for (int k = 1; k < threads; ++k)
        workers_.emplace_back([this] { WorkerLoop(); });
}

BlockPool::~BlockPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_)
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
    if (workers_.empty()) {
        work(0, blocks);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        blocks_ = blocks;
        // A few chunks per thread keep the threads evenly busy when some of
        // them start late, without a trip to the lock for every block.
        chunk_ = std::max<std::size_t>(1, blocks / (std::size_t(Threads()) * 4));
        next_ = 0;
        error_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    Drain();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
    if (error_) {
        std::exception_ptr error = error_;
        error_ = nullptr;
        std::rethrow_exception(error);
    }
}

void BlockPool::Drain()
{
    std::unique_lock<std::mutex> lock(mutex_);
    ++busy_;
    while (next_ < blocks_) {
        const std::size_t first = next_;
        const std::size_t last = std::min(blocks_, first + chunk_);
        next_ = last;
        const auto* work = work_;
        lock.unlock();
        try {
            (*work)(first, last);
        } catch (...) {
            lock.lock();
            if (!error_)
                error_ = std::current_exception();
            // The others stop at their next chunk.
            next_ = blocks_;
            continue;
        }
        lock.lock();
    }
    if (--busy_ == 0)
        done_.notify_all();
}

void BlockPool::WorkerLoop()
{
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
        }
        Drain();
    }
}
