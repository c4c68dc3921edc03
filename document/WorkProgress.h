#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The link between a long piece of work (reading a large file, generating
// or fitting millions of points) and whoever waits for it: the work says
// what it is doing and how far it has come, and asks whether the user has
// cancelled; the waiting side shows that and passes on the user's Cancel.
// The work runs on a thread of its own, the display on the user-interface
// thread; every operation is safe between the two.
class WorkProgress {
public:
    // What a display shows at one moment.
    struct State {
        std::string text;
        std::int64_t done = 0;
        // 0 when the work cannot tell how much there is: a busy indicator.
        std::int64_t total = 0;
    };

    // ---- Called by the work
    // Starts a step of the work with its text and its number of units.
    void BeginStep(std::string text, std::int64_t total)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state.text = std::move(text);
        m_state.total = total;
        m_state.done = 0;
    }
    void SetText(std::string text)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state.text = std::move(text);
    }
    void SetDone(std::int64_t done)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state.done = done;
    }
    void SetDone(std::int64_t done, std::int64_t total)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state.done = done;
        m_state.total = total;
    }
    // True once the user has cancelled: the work should stop soon, and
    // whatever it made is thrown away.
    bool Cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // ---- Called by the waiting side
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    State Current() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_state;
    }

private:
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_mutex;
    State m_state;
};
