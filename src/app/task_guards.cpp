/*
 * Awaits tasks while dropping their exceptions, either to the end or up to a time limit.
 */
#include "app/task_guards.h"

#include "core/spawn.h"
#include "platform/event_latch.h"

#include <memory>

QCoro::Task<> ignoringFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

QCoro::Task<> awaitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit) {
    // Shared ownership keeps the latch alive for the spawned task when the wait times out first.
    auto ended = std::make_shared<EventLatch>();
    // Task and latch are passed as parameters because captures would die with the temporary lambda
    // while its coroutine is still suspended.
    spawn([](QCoro::Task<> work, std::shared_ptr<EventLatch> done) -> QCoro::Task<> {
        co_await ignoringFailure(std::move(work));
        done->set();
    }(std::move(task), ended));
    co_await ended->wait(limit);
}
