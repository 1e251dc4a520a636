#pragma once

#include <coroutine>
#include <utility>
#include <vector>

// Opens once; every coroutine waiting on it then resumes. Unlike a task it can be waited on by any
// number of coroutines, before or after it opens, and it carries no failure.
class CompletionLatch {
public:
    bool isOpen() const { return m_open; }

    void open() {
        if (m_open)
            return;
        m_open = true;
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }

    auto wait() {
        struct Awaiter {
            CompletionLatch& latch;
            bool await_ready() const noexcept { return latch.m_open; }
            void await_suspend(std::coroutine_handle<> waiter) { latch.m_waiters.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};
