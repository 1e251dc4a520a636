/*
 * Runs tasks detached: a guard awaits each one and turns an exception that escapes it into text
 * for a single replaceable reporter.
 */
#include "core/spawn.h"

#include "core/core_log.h"
#include "core/failure.h"

namespace {

void warnEscaped(const QString& what, const QString& failure) {
    qCWarning(lcCore).noquote() << "Unhandled failure in"
                                << (what.isEmpty() ? QStringLiteral("background task") : what) << ":"
                                << failure;
}

// A function-local static is built on first use, so the reporter is ready even for work spawned
// while other statics are still being initialised.
EscapedFailureReporter& reporter() {
    static EscapedFailureReporter current = warnEscaped;
    return current;
}

// Both parameters are taken by value, so they live in the coroutine frame after spawn has
// returned.
QCoro::Task<> guarded(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        const QString text = failureText(std::current_exception());
        // An empty function may have been installed, and calling it would throw out of this
        // handler.
        if (reporter())
            reporter()(what, text);
    }
}

} // namespace

void spawn(QCoro::Task<> task, QString what) {
    // Dropping the guard's Task is safe: the coroutine frame lives until it finishes.
    auto running = guarded(std::move(task), std::move(what));
    Q_UNUSED(running);
}

EscapedFailureReporter setEscapedFailureReporter(EscapedFailureReporter next) {
    EscapedFailureReporter previous = std::move(reporter());
    reporter() = std::move(next);
    return previous;
}
