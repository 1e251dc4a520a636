/*
 * Formats the time since a session's start and runs the timer that asks for the label to be
 * redrawn. The start outlives hiding, while the timer needs both a start and a visible label to be
 * started.
 */
#include "ui/session_clock.h"

#include <algorithm>

namespace {
constexpr qint64 maxSeconds = 999999;

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString sessionLabel(const std::optional<QDateTime>& start, const QDateTime& now) {
    if (!start)
        return {};
    // Whole seconds, rounded toward zero: 3725900 ms gives 3725, shown as 1:02:05.
    const qint64 seconds = std::clamp<qint64>(start->msecsTo(now) / 1000, 0, maxSeconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    if (hours == 0)
        return twoDigits(minutes) + QLatin1Char(':') + twoDigits(rest);
    return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(rest);
}

SessionClock::SessionClock(std::chrono::milliseconds tick, std::function<void()> onTick)
    : m_onTick(std::move(onTick)) {
    m_ticker.setInterval(tick);
    // The timer is a member, so this connection ends together with the object the lambda captures.
    QObject::connect(&m_ticker, &QTimer::timeout, [this] { m_onTick(); });
}

void SessionClock::markConnected(bool keepStart) {
    if (!keepStart || !m_start)
        m_start = QDateTime::currentDateTimeUtc();
    // While hidden only the start is recorded; setShown(true) starts the ticker later.
    if (m_shown)
        m_ticker.start();
}

void SessionClock::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!shown) {
        m_ticker.stop();
        return;
    }
    if (m_start) {
        m_ticker.start();
        m_onTick();
    }
}

void SessionClock::clear() {
    m_ticker.stop();
    m_start.reset();
}
