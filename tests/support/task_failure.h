#pragma once

#include "core/failure.h"
#include "core/wait_for.h"

#include <QString>

// The text of the task's failure, or empty when it succeeded (its result, if any, is dropped).
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        waitForTask(std::move(task));
        return {};
    } catch (...) {
        return failureText(std::current_exception());
    }
}
