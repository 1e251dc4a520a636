#pragma once

#include "core/failure.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>

// Test helpers: run a task to its end on a nested event loop.
namespace test {

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& failure) {
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
}
inline QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr& failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}
} // namespace detail

// The task's result; its failure is rethrown here.
template <typename T> T await(QCoro::Task<T> task) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::capture(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        QCoro::waitFor(detail::capture(std::move(task), value, failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*value);
    }
}

// The failure's text, or empty when the task succeeded.
inline QString failureOf(QCoro::Task<> task) {
    std::exception_ptr failure;
    QCoro::waitFor(detail::capture(std::move(task), failure));
    return failureText(failure);
}

} // namespace test
