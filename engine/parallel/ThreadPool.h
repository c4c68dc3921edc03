#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// The program's one set of worker threads: the passes of a fit, the points
// reader, the generator, the plot and the batch of files all hand their
// work to it instead of starting threads of their own, which would cost
// more than a pass of a hundred thousand points.
//
// Work is a number of tasks, 0 ... count-1, each of a fixed range the
// caller chose. Which thread runs which task varies from run to run, so a
// task writes into a place of its own and the caller combines the places
// in index order: the result is then the same, bit for bit, whatever the
// number of threads.
class ThreadPool {
public:
    using Task = std::function<void(std::size_t index)>;

    // The pool everyone shares: made at its first use, with one thread per
    // allowed core (the calling thread counted), and grown when a caller
    // asks for more.
    static ThreadPool& Shared();

    // `threads` counts the calling thread.
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The threads work is shared among when a caller asks for 0, the calling
    // thread counted.
    int DefaultThreads() const { return m_defaultThreads; }

    // Calls task(i) for every i in [0, count) once, on up to `threads`
    // threads (0: DefaultThreads()), the calling thread among them, and
    // returns when all have returned. Tasks are begun in index order (a task
    // may wait for one of a lower index). The calling thread takes tasks too,
    // so the work is done even when every worker is busy with other
    // callers' work. Called from a task (nested), the tasks run on the
    // calling thread alone. The first exception a task throws reaches the
    // caller once every thread has stopped; tasks not begun by then are
    // left out.
    void Run(std::size_t count, int threads, const Task& task);

private:
    struct Job;
    void Grow(std::size_t workers);
    void WorkerLoop();
    Job* TakeJob();
    static void Drain(Job& job);

    const int m_defaultThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::list<Job*> m_jobs;
    std::vector<std::thread> m_workers;
    bool m_stopping = false;
};

// ThreadPool::Shared().Run(count, threads, task).
void ParallelFor(std::size_t count, int threads, const ThreadPool::Task& task);
