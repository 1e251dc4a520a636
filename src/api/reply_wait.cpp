/*
 * Lets a coroutine wait until a condition on a network reply holds, the reply ends or vanishes, or
 * a time limit passes. waitForReply checks the condition, suspends on a ReplyProgress, and checks
 * again after each wake-up, because a wake-up says only that something may have changed. One
 * deadline spans all these rounds.
 */
#include "api/reply_wait.h"

#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <vector>

namespace {

// Suspends until the reply reports any progress or is destroyed, or the time runs out.
class ReplyProgress {
public:
    ReplyProgress(QNetworkReply* reply, std::optional<std::chrono::milliseconds> limit)
        : m_reply(reply), m_limit(limit) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        // The waiting state lives on its own: the awaiter may be a copy that is gone before the wake-up.
        auto waiting = std::make_shared<Waiting>();
        waiting->awaiting = awaiting;
        // The connections belong to the timer inside Waiting, so a strong pointer here would make
        // Waiting keep itself alive.
        const auto wake = [weak = std::weak_ptr<Waiting>(waiting)] {
            if (const auto waiting = weak.lock())
                waiting->wake(waiting);
        };
        // With the timer as context, the connections end together with the waiting state and
        // cannot call into freed memory.
        QTimer* timer = &waiting->timer;
        waiting->connections = {
            QObject::connect(m_reply, &QNetworkReply::metaDataChanged, timer, wake),
            QObject::connect(m_reply, &QNetworkReply::readyRead, timer, wake),
            QObject::connect(m_reply, &QNetworkReply::finished, timer, wake),
            QObject::connect(m_reply, &QObject::destroyed, timer, wake),
            QObject::connect(timer, &QTimer::timeout, timer, wake),
        };
        if (m_limit) {
            timer->setSingleShot(true);
            timer->start(*m_limit);
        }
        // Holds the state while suspended; the signal handlers have only a weak pointer to it.
        m_waiting = std::move(waiting);
    }

    void await_resume() const noexcept {}

private:
    struct Waiting {
        QTimer timer;
        std::vector<QMetaObject::Connection> connections;
        std::coroutine_handle<> awaiting;

        // Disconnecting and stopping the timer come first so that one suspension is resumed once:
        // readyRead and finished may arrive back to back, and resuming a coroutine twice is
        // undefined. The queued call holds self, which keeps the timer and handle alive until it
        // runs.
        void wake(const std::shared_ptr<Waiting>& self) {
            for (const auto& connection : connections)
                QObject::disconnect(connection);
            connections.clear();
            timer.stop();
            // Resuming here could delete the reply inside its own signal; go through the event loop.
            QMetaObject::invokeMethod(
                &timer, [self] { self->awaiting.resume(); }, Qt::QueuedConnection);
        }
    };

    QNetworkReply* m_reply;
    std::optional<std::chrono::milliseconds> m_limit;
    std::shared_ptr<Waiting> m_waiting;
};

// Rounds up: 0.4 ms left becomes 1 ms, not a zero timeout that would wake the loop before the
// deadline.
std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
}

} // namespace

QCoro::Task<bool> waitForReply(QNetworkReply* reply, std::function<bool()> reached,
                               std::optional<std::chrono::milliseconds> limit) {
    // Becomes null when the reply is deleted during a wait, and is tested before reached, which
    // may use the reply.
    const QPointer<QNetworkReply> watched(reply);
    const QDeadlineTimer deadline = limit ? QDeadlineTimer(*limit) : QDeadlineTimer(QDeadlineTimer::Forever);
    while (true) {
        if (!watched)
            co_return false;
        // Tested ahead of the end and the deadline, so a condition met by the reply's last data
        // still gives true.
        if (reached())
            co_return true;
        if (watched->isFinished() || deadline.hasExpired())
            co_return false;
        // Each round waits only for what is left: after 300 ms of a 1000 ms limit, the next wait
        // gets 700 ms. Without a limit no timer is started.
        co_await ReplyProgress(watched, limit ? std::optional(remaining(deadline)) : std::nullopt);
    }
}
