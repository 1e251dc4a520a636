/*
 * Wraps a coroutine task so that its failure is swallowed or turned into a value, or so that
 * waiting for it ends at a time limit.
 */
#include "ui/task_guards.h"

#include "core/spawn.h"
#include "platform/event_latch.h"

#include <memory>

QCoro::Task<> ignoringFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

QCoro::Task<CaughtFailure> caughtFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        co_return CaughtFailure{std::current_exception()};
    }
    // No failure: an empty exception_ptr, which the check takes for an exception left unthrown.
    co_return CaughtFailure{}; // NOLINT(bugprone-throw-keyword-missing)
}

QCoro::Task<> awaitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit) {
    auto ended = std::make_shared<EventLatch>();
    // The lambda captures nothing: task and latch are parameters, so the coroutine's own frame
    // keeps them alive past the limit.
    spawn([](QCoro::Task<> work, std::shared_ptr<EventLatch> done) -> QCoro::Task<> {
        co_await ignoringFailure(std::move(work));
        done->set();
    }(std::move(task), ended));
    co_await ended->wait(limit);
}
