#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// The running time of a connected session as the main screen shows it: "" without a start, "mm:ss"
// under an hour, "h:mm:ss" from an hour on, at most 999999 seconds; a start later than now counts as 0.
QString sessionLabel(const std::optional<QDateTime>& start, const QDateTime& now);

// When the session started and the ticker that redraws its label.
class SessionClock {
public:
    SessionClock(std::chrono::milliseconds tick, std::function<void()> onTick);

    // Starts counting now, or keeps an existing start when keepStart is set; (re)starts the ticker.
    void markConnected(bool keepStart);
    // Stops the ticker and forgets the start.
    void clear();
    // Stops the ticker only.
    void stopTicker() { m_ticker.stop(); }
    // The ticker runs only while the label can be seen; shown again, it ticks at once, so the label is
    // current without waiting for the next tick.
    void setShown(bool shown);
    bool shown() const { return m_shown; }

    const std::optional<QDateTime>& start() const { return m_start; }
    QString label() const { return sessionLabel(m_start, QDateTime::currentDateTimeUtc()); }

private:
    std::optional<QDateTime> m_start;
    QTimer m_ticker;
    std::function<void()> m_onTick;
    bool m_shown = true;
};
