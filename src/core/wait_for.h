#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

// Blocks in a nested event loop until the task ends, for kivctl and tests. Unlike QCoro::waitFor
// (0.8), which never returns when the task throws, this hands the failure on to the caller.
namespace detail {
template <typename T>
QCoro::Task<std::optional<T>> catchingFailure(QCoro::Task<T> task, std::exception_ptr* failure) {
    try {
        T result = co_await std::move(task);
        co_return std::optional<T>(std::in_place, std::move(result));
    } catch (...) {
        *failure = std::current_exception();
    }
    co_return std::nullopt;
}
} // namespace detail

template <typename T> T waitForTask(QCoro::Task<T> task) {
    std::exception_ptr failure;
    std::optional<T> result = QCoro::waitFor(detail::catchingFailure(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}
