#include "platform/desktop_system_events.h"
#include "support/private_system_bus_posix.h"

#include <QSignalSpy>
#include <QtTest>

// The wake-up as the login manager announces it on the system bus, a private bus standing in for it.
class DesktopSystemEventsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLoginManagersWakeUpIsAResume() {
        PrivateSystemBus bus;
        QVERIFY(!bus.address().isEmpty());
        // Read by the toolkit when the system bus is first asked for.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
        DesktopSystemEvents events;
        QSignalSpy resumed(&events, &SystemEvents::resumed);
        QVERIFY(bus.announceSleep(true));
        // Only the name's owner speaks for the login manager.
        QVERIFY(bus.announceSleep(false, false));
        QTest::qWait(300);
        QCOMPARE(resumed.count(), 0);
        QVERIFY(bus.announceSleep(false));
        QTRY_COMPARE(resumed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(DesktopSystemEventsTest)
#include "tst_desktop_system_events_posix.moc"
