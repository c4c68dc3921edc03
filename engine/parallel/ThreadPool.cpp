#include "engine/parallel/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/parallel/Cores.h"

namespace {

// Set on the pool's own threads: work they hand out again runs inline, so
// that a task that waits for nested work never waits for a thread that is
// waiting in turn.
thread_local bool t_poolThread = false;

} // namespace

struct ThreadPool::Job {
    const Task* task = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    // Workers that may still join, and those that are inside Drain; guarded
    // by the pool's mutex.
    std::size_t openSeats = 0;
    int active = 0;
    std::exception_ptr error;  // the first, guarded by the pool's mutex
    std::atomic<bool> failed{false};
    std::mutex* errorMutex = nullptr;
};

ThreadPool& ThreadPool::Shared()
{
    static ThreadPool pool(AllowedCores());
    return pool;
}

ThreadPool::ThreadPool(int threads)
    : m_defaultThreads(std::max(1, threads))
{
}

ThreadPool::~ThreadPool()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void ThreadPool::Grow(std::size_t workers)
{
    // Started when first wanted, never ended before the pool: a worker waits
    // asleep for the next work at no cost.
    while (m_workers.size() < workers)
        m_workers.emplace_back([this] { WorkerLoop(); });
}

void ThreadPool::Drain(Job& job)
{
    for (std::size_t i = job.next.fetch_add(1); i < job.count; i = job.next.fetch_add(1)) {
        if (job.failed.load(std::memory_order_relaxed))
            return;
        try {
            (*job.task)(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(*job.errorMutex);
            if (!job.error)
                job.error = std::current_exception();
            job.failed = true;
            return;
        }
    }
}

ThreadPool::Job* ThreadPool::TakeJob()
{
    for (auto at = m_jobs.begin(); at != m_jobs.end();) {
        Job* job = *at;
        if (job->openSeats == 0 || job->next.load() >= job->count) {
            at = m_jobs.erase(at);
            continue;
        }
        if (--job->openSeats == 0)
            m_jobs.erase(at);
        ++job->active;
        return job;
    }
    return nullptr;
}

void ThreadPool::WorkerLoop()
{
    t_poolThread = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Job* job = nullptr;
        m_wake.wait(lock, [&] { return m_stopping || (job = TakeJob()) != nullptr; });
        if (job == nullptr)
            return;
        lock.unlock();
        Drain(*job);
        lock.lock();
        if (--job->active == 0)
            m_done.notify_all();
    }
}

void ThreadPool::Run(std::size_t count, int threads, const Task& task)
{
    const std::size_t wanted = std::size_t(threads > 0 ? threads : m_defaultThreads);
    const std::size_t used = std::min(wanted, count);
    if (used <= 1 || t_poolThread) {
        for (std::size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    Job job;
    job.task = &task;
    job.count = count;
    job.openSeats = used - 1;
    job.errorMutex = &m_mutex;
    bool wakeAll = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Grow(std::max(m_workers.size(), used - 1));
        m_jobs.push_back(&job);
        wakeAll = used - 1 >= m_workers.size();
    }
    if (wakeAll)
        m_wake.notify_all();
    else
        for (std::size_t k = 0; k + 1 < used; ++k)
            m_wake.notify_one();
    Drain(job);
    std::unique_lock<std::mutex> lock(m_mutex);
    // No worker may take the job once it returns.
    m_jobs.remove(&job);
    m_done.wait(lock, [&] { return job.active == 0; });
    if (job.error)
        std::rethrow_exception(job.error);
}

void ParallelFor(std::size_t count, int threads, const ThreadPool::Task& task)
{
    ThreadPool::Shared().Run(count, threads, task);
}
