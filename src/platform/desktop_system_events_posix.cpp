/*
 * Reports wake-ups by subscribing to the login manager's sleep signal and passing its second half
 * to DesktopSystemEvents. A ResumeWatch owns the receiving object from watchResume() until
 * endResumeWatch() deletes it.
 */
#include "platform/desktop_system_events.h"

#include "platform/platform_log.h"

#include <QDBusConnection>

namespace {

// The login manager announces sleep with PrepareForSleep(true) and the wake-up with PrepareForSleep(false)
// on the system bus.
class SleepAnnouncements : public QObject {
    Q_OBJECT
public:
    explicit SleepAnnouncements(DesktopSystemEvents& events) : m_events(events) {}

public Q_SLOTS:
    void prepareForSleep(bool sleeping) {
        if (!sleeping)
            m_events.resumeNoticed();
    }

private:
    // Must outlive this object; it does, as the events object owns the watch.
    DesktopSystemEvents& m_events;
};

} // namespace

struct DesktopSystemEvents::ResumeWatch {
    explicit ResumeWatch(DesktopSystemEvents& events) : announcements(events) {}
    SleepAnnouncements announcements;
};

DesktopSystemEvents::ResumeWatch* DesktopSystemEvents::watchResume(DesktopSystemEvents& events) {
    auto* watch = new ResumeWatch(events);
    QDBusConnection bus = QDBusConnection::systemBus();
    // The string-based SLOT needs prepareForSleep to be a declared slot with this exact signature.
    const bool watching =
        bus.isConnected() &&
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                    &watch->announcements, SLOT(prepareForSleep(bool)));
    if (!watching)
        qCInfo(lcPlatform) << "no login manager on the system bus: a wake-up is noticed by the clock alone";
    // Returned even when the subscription failed; it then just receives nothing.
    return watch;
}

void DesktopSystemEvents::endResumeWatch(ResumeWatch* watch) {
    // QtDBus drops the subscription when its receiver is destroyed.
    delete watch;
}

#include "desktop_system_events_posix.moc"
