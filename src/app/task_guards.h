#pragma once

#include <QCoroTask>

#include <chrono>

// Ways to wait on work whose failure or duration must not hold up the caller.

// Waits for the task and drops its failure: for work that only helps, or whose failure the user has seen.
QCoro::Task<> ignoringFailure(QCoro::Task<> task);

// Waits for the task at most `limit`; it goes on by itself afterwards. Failures are dropped.
QCoro::Task<> awaitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit);
