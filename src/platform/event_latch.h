#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

// A one-way flag a coroutine can wait on. Waiting on a latch that is already set completes at once, so an
// event that happens before anyone waits is not lost. The latch must outlive every wait on it.
class EventLatch : public QObject {
    Q_OBJECT
public:
    void set();
    bool isSet() const { return m_set; }
    // True once the latch is set; false when the limit passes first.
    QCoro::Task<bool> wait(std::optional<std::chrono::milliseconds> limit = std::nullopt);

Q_SIGNALS:
    void fired();

private:
    bool m_set = false;
};
