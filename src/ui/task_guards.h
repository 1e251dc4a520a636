#pragma once

#include <QCoroTask>

#include <chrono>
#include <exception>

// Ways to wait on work whose failure or duration must not hold up the caller.

// Waits for the task and drops its failure: for work that only helps, or whose failure the user has seen.
QCoro::Task<> ignoringFailure(QCoro::Task<> task);

// A task's failure handed back as a value; wrapped because a task cannot return an exception_ptr itself.
struct CaughtFailure {
    std::exception_ptr failure;
    operator std::exception_ptr() const { return failure; }
};

// Waits for the task and hands back its failure instead of throwing it; none when it succeeded.
QCoro::Task<CaughtFailure> caughtFailure(QCoro::Task<> task);

// Waits for the task at most `limit`; it goes on by itself afterwards. Failures are dropped.
QCoro::Task<> awaitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit);
