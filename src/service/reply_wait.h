#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;

// Waits until reached() holds, checking it again whenever the reply makes progress (head, data, end).
// Gives up when the reply has finished or been destroyed without reaching it, or when the limit passes
// (no limit: waits for as long as it takes). Returns whether reached() held.
// The waiting coroutine is resumed from the event loop, never from inside one of the reply's signals, so
// it may abort or delete the reply and its manager.
QCoro::Task<bool> waitForReply(QNetworkReply* reply, std::function<bool()> reached,
                               std::optional<std::chrono::milliseconds> limit = std::nullopt);
