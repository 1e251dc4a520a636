#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// A bus of the test's own standing in for the system bus (point DBUS_SYSTEM_BUS_ADDRESS at address()),
// with a connection that owns the login manager's name and announces sleep and wake-up as it does.
class PrivateSystemBus {
public:
    PrivateSystemBus();
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // Empty when the bus did not start.
    QString address() const { return m_address; }
    // PrepareForSleep(sleeping) from the login manager's name, or from a connection that does not own it.
    bool announceSleep(bool sleeping, bool fromLoginManager = true);

private:
    QProcess m_daemon;
    QString m_address;
};
