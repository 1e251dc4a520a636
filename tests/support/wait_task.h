#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>

// Runs the event loop until the task ends and returns its result. Unlike QCoro::waitFor, a failed task
// does not leave the loop running for ever: its failure is rethrown here.
template <typename T> T waitTask(QCoro::Task<T> task) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        auto guarded = [&]() -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(guarded());
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        auto guarded = [&]() -> QCoro::Task<> {
            try {
                result = co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(guarded());
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}
