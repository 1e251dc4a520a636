#pragma once

#include <QCoroTask>

#include <chrono>

// Ends a process by signals: TERM, then KILL when it is still there after the bound. Completes once it
// is gone or KILL was sent; a process that no longer exists is left alone.
QCoro::Task<> endProcessBySignals(qint64 pid, std::chrono::milliseconds bound);
