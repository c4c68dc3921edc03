#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

// Bounds one wait of a test on a pipe, a thread or a process. Unless it is
// destroyed within its limit, it names the test and what it waited for on
// standard error and ends the test program with status 124, so that a wait
// that never ends fails in seconds instead of holding CI until its global
// timeout. A blocked open, read, join or waitpid cannot be interrupted from
// inside the test; ending the program is what stops all of them.
//
// Make it after a fork, in the parent: a child has no watchdog thread.
class Watchdog {
public:
    // Waits on pipes and threads are instant when nothing is wrong; a few
    // seconds allow for a machine loaded by parallel builds.
    static constexpr std::chrono::seconds kPipeLimit{5};
    // A child process that runs a whole command or program start.
    static constexpr std::chrono::seconds kProcessLimit{10};

    explicit Watchdog(std::string what, std::chrono::milliseconds limit = kPipeLimit)
        : m_what(std::move(what))
        , m_test(CurrentTest())
        , m_thread([this, limit] { Watch(limit); })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_dismissed = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static std::string CurrentTest()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return info == nullptr ? std::string("(no test)")
                               : std::string(info->test_suite_name()) + "." + info->name();
    }

    void Watch(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, limit, [this] { return m_dismissed; }))
            return;
        std::fprintf(stderr, "%s: FAILED: still waiting for %s after %lld ms; ending the test program\n",
                     m_test.c_str(), m_what.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(124);
    }

    const std::string m_what;
    const std::string m_test;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dismissed = false;
    std::thread m_thread;  // last: it starts once the rest is made
};
