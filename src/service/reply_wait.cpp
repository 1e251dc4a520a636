/*
 * Waits by a loop in waitForReply that tests the condition, then suspends on a fresh ReplyProgress
 * until a reply signal or the timer wakes it. The waking signal only queues the resumption on the
 * application's event loop, so the next test runs outside the signal. The awaiter in the
 * coroutine's frame holds the one lasting strong reference to the waiting state, while signal
 * handlers and queued calls hold weak ones, so destroying the coroutine cancels the wait.
 */
#include "service/reply_wait.h"

#include <QCoreApplication>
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

    // Always suspends, since the loop in waitForReply has tested every way out just before
    // awaiting.
    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        auto waiting = std::make_shared<Waiting>();
        waiting->awaiting = awaiting;
        // A strong reference here would form a cycle: the state owns the timer, and the timer's
        // connections would own the state.
        const auto wake = [weak = std::weak_ptr<Waiting>(waiting)] {
            if (const auto waiting = weak.lock())
                waiting->wake(weak);
        };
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
        // Without this the state would die when await_suspend returns, taking the timer and the
        // connections with it.
        m_waiting = std::move(waiting);
    }

    void await_resume() const noexcept {}

private:
    struct Waiting {
        QTimer timer;
        std::vector<QMetaObject::Connection> connections;
        std::coroutine_handle<> awaiting;

        void wake(const std::weak_ptr<Waiting>& self) {
            // Disconnecting on the first signal keeps it to one resumption: if the head and the
            // first data arrive before the event loop turns, only the first queues a call.
            for (const auto& connection : connections)
                QObject::disconnect(connection);
            connections.clear();
            timer.stop();
            // Resuming here could delete the reply inside its own signal, so the coroutine is resumed from
            // the event loop. The waiting state belongs to the coroutine's frame: when the frame is gone by
            // then, there is nothing to resume.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    // The handle is copied out so that the lock is released before resuming;
                    // otherwise the state would outlive the awaiter that owns it.
                    std::coroutine_handle<> awaiting;
                    if (const auto waiting = self.lock())
                        awaiting = waiting->awaiting;
                    if (awaiting)
                        awaiting.resume();
                },
                Qt::QueuedConnection);
        }
    };

    QNetworkReply* m_reply;
    std::optional<std::chrono::milliseconds> m_limit;
    std::shared_ptr<Waiting> m_waiting;
};

// Rounds up so that a wait never ends short of the deadline: 0.3 ms left becomes 1 ms, where
// rounding down would give 0 ms and spin the loop until expiry.
std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
}

} // namespace

QCoro::Task<bool> waitForReply(QNetworkReply* reply, std::function<bool()> reached,
                               std::optional<std::chrono::milliseconds> limit) {
    const QPointer<QNetworkReply> watched(reply);
    // One deadline covers all passes: with a limit of 5000 ms and progress after 3000 ms, the next
    // pass waits at most 2000 ms.
    const QDeadlineTimer deadline = limit ? QDeadlineTimer(*limit) : QDeadlineTimer(QDeadlineTimer::Forever);
    while (true) {
        // Tested before reached(), which may read the reply.
        if (!watched)
            co_return false;
        if (reached())
            co_return true;
        // Comes after reached(), so a reply whose last data fulfils the condition still counts as
        // success.
        if (watched->isFinished() || deadline.hasExpired())
            co_return false;
        std::optional<std::chrono::milliseconds> left;
        if (limit)
            left = remaining(deadline);
        ReplyProgress progress(watched, left);
        co_await progress;
    }
}
