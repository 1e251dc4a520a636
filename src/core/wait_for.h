#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

// Runs a task to its end in a nested event loop and returns its result; the task's failure is rethrown
// here. Only for callers that must block: kivctl's commands and tests. (QCoro 0.8's own waitFor never
// returns when the task fails.)

namespace wait_detail {

template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr* failure) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr* failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
}

} // namespace wait_detail

template <typename T> T waitForTask(QCoro::Task<T> task) {
    std::exception_ptr failure;
    std::optional<T> result = QCoro::waitFor(wait_detail::catching(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void waitForTask(QCoro::Task<> task) {
    std::exception_ptr failure;
    QCoro::waitFor(wait_detail::catching(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
}
