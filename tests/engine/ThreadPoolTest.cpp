// The shared thread pool: every task once, on no more threads than asked,
// errors back to the caller, and nested or concurrent use that finishes.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/parallel/Cores.h"
#include "engine/parallel/ThreadPool.h"
#include "tests/support/Watchdog.h"

namespace {

TEST(ThreadPool, EveryTaskOnceOnNoMoreThreadsThanAsked)
{
    const Watchdog watchdog("the pool's tasks");
    for (int threads : {1, 2, 3, 8, 0}) {
        for (std::size_t count : {0u, 1u, 5u, 64u, 1000u}) {
            std::vector<std::atomic<int>> visits(count);
            std::mutex mutex;
            std::set<std::thread::id> ran;
            ParallelFor(count, threads, [&](std::size_t i) {
                ++visits[i];
                const std::lock_guard<std::mutex> lock(mutex);
                ran.insert(std::this_thread::get_id());
            });
            int wrong = 0;
            for (auto& v : visits)
                wrong += v.load() != 1;
            EXPECT_EQ(wrong, 0) << threads << " threads, " << count << " tasks";
            const std::size_t most = std::size_t(threads > 0 ? threads : ThreadPool::Shared().DefaultThreads());
            EXPECT_LE(ran.size(), most) << threads << " threads, " << count << " tasks";
        }
    }
}

TEST(ThreadPool, OneThreadRunsOnTheCallerInOrder)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> order;
    bool elsewhere = false;
    ParallelFor(100, 1, [&](std::size_t i) {
        order.push_back(i);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    EXPECT_FALSE(elsewhere);
    ASSERT_EQ(order.size(), 100u);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
}

// Two tasks that each wait for the other: they finish only when two
// threads really run at once.
TEST(ThreadPool, TwoThreadsRunAtOnce)
{
    const Watchdog watchdog("two tasks waiting for each other");
    std::mutex mutex;
    std::condition_variable arrived;
    int present = 0;
    ParallelFor(2, 2, [&](std::size_t) {
        std::unique_lock<std::mutex> lock(mutex);
        ++present;
        arrived.notify_all();
        arrived.wait(lock, [&] { return present == 2; });
    });
    EXPECT_EQ(present, 2);
}

TEST(ThreadPool, TheFirstErrorReachesTheCallerAndThePoolGoesOn)
{
    const Watchdog watchdog("a failing task");
    for (int threads : {1, 4}) {
        EXPECT_THROW(ParallelFor(100, threads,
                                 [](std::size_t i) {
                                     if (i == 50)
                                         throw std::runtime_error("task 50");
                                 }),
                     std::runtime_error);
        std::atomic<int> count{0};
        ParallelFor(10, threads, [&](std::size_t) { ++count; });
        EXPECT_EQ(count.load(), 10) << threads << " threads";
    }
}

// A batch's jobs each run a fit that shares its passes out again; callers
// on threads of their own (the window's work, a test's) meet in the pool
// at the same time. Neither may wait forever.
TEST(ThreadPool, NestedAndConcurrentWorkFinishes)
{
    const Watchdog watchdog("nested and concurrent work");
    const auto nested = [] {
        std::atomic<int> inner{0};
        ParallelFor(16, 0, [&](std::size_t) { ParallelFor(64, 0, [&](std::size_t) { ++inner; }); });
        return inner.load();
    };
    EXPECT_EQ(nested(), 16 * 64);
    std::vector<int> totals(4, 0);
    std::vector<std::thread> callers;
    for (std::size_t c = 0; c < totals.size(); ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 20; ++round)
                totals[c] += nested();
        });
    for (std::thread& caller : callers)
        caller.join();
    for (int total : totals)
        EXPECT_EQ(total, 20 * 16 * 64);
}

// The batch's files wait for room behind the file whose results are
// written next: that file must already be in hand when a later one waits.
TEST(ThreadPool, TasksBeginInIndexOrder)
{
    const Watchdog watchdog("tasks waiting for a lower one");
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t finished = 0;  // tasks 0 ... finished-1 are done
    std::vector<bool> done(200, false);
    ParallelFor(done.size(), 4, [&](std::size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        // No more than three tasks ahead of the oldest unfinished one.
        changed.wait(lock, [&] { return i < finished + 3; });
        done[i] = true;
        while (finished < done.size() && done[finished])
            ++finished;
        changed.notify_all();
    });
    EXPECT_EQ(finished, done.size());
}

TEST(ThreadPool, OneThreadPerAllowedCore)
{
    EXPECT_EQ(ThreadPool::Shared().DefaultThreads(), AllowedCores());
    EXPECT_EQ(ThreadPool(0).DefaultThreads(), 1);
}

} // namespace
