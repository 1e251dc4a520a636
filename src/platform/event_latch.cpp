/*
 * A one-way latch for coroutines: set() fires once, and later waits return without suspending.
 */
#include "platform/event_latch.h"

void EventLatch::set() {
    if (m_set)
        return;
    m_set = true;
    Q_EMIT fired();
}

QCoro::Task<bool> EventLatch::wait(std::optional<std::chrono::milliseconds> limit) {
    if (m_set)
        co_return true;
    // Without a limit, -1 waits indefinitely.
    co_await qCoro(this, &EventLatch::fired, limit.value_or(std::chrono::milliseconds{-1}));
    co_return m_set;
}
