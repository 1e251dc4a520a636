/*
 * Folds overlapping requests into as few passes as possible, using m_again as the note that a pass
 * is owed and m_run as the latch others wait on.
 */
#include "ui/exclusive_runner.h"

#include <exception>
#include <utility>

ExclusiveRunner::ExclusiveRunner(std::function<QCoro::Task<>()> pass) : m_pass(std::move(pass)) {}

ExclusiveRunner::~ExclusiveRunner() {
    // Waiters of a run cut short must not hang for ever.
    m_alive.reset();
    if (m_run)
        std::exchange(m_run, nullptr)->open();
}

QCoro::Task<> ExclusiveRunner::run() {
    const std::weak_ptr<bool> alive = m_alive;
    m_again = true;
    for (;;) {
        while (m_run) {
            const std::shared_ptr<CompletionLatch> running = m_run;
            co_await running->wait();
            // If A is running when B and C arrive, one further pass serves both, and they wake
            // with m_again false. If it is still set, the run failed first, and a waiter starts a
            // new one.
            if (alive.expired() || !m_again)
                co_return;
        }
        const auto done = std::make_shared<CompletionLatch>();
        m_run = done;
        std::exception_ptr failure;
        try {
            while (m_again) {
                // Cleared before the pass, so a request arriving during it sets the flag again.
                m_again = false;
                co_await m_pass();
                if (alive.expired())
                    break;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive.expired())
            m_run.reset();
        done->open();
        if (failure)
            std::rethrow_exception(failure);
        if (alive.expired() || !m_again)
            co_return;
    }
}
