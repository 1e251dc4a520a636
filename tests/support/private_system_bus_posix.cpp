/*
 * Runs a private dbus-daemon for a test and sends PrepareForSleep signals over it. The constructor
 * starts the daemon, reads its address and claims the login manager's name. announceSleep() then
 * sends from one of two named connections, and the destructor closes both before it ends the
 * daemon.
 */
#include "private_system_bus_posix.h"

#include <QDBusMessage>

PrivateSystemBus::PrivateSystemBus() {
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(5000))
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return;
    QDBusConnection loginManager = QDBusConnection::connectToBus(m_address, QStringLiteral("login manager"));
    // A bus on which the name cannot be claimed is reported like one that did not start: by an
    // empty address.
    if (!loginManager.registerService(QStringLiteral("org.freedesktop.login1")))
        m_address.clear();
}

PrivateSystemBus::~PrivateSystemBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("login manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    m_daemon.kill();
    m_daemon.waitForFinished();
}

bool PrivateSystemBus::announceSleep(bool sleeping, bool fromLoginManager) {
    const QString name = fromLoginManager ? QStringLiteral("login manager") : QStringLiteral("stranger");
    // A connection name already in use gives back that same connection, so "login manager" is the
    // one that registered the service, while "stranger" opens at its first use.
    QDBusConnection connection = QDBusConnection::connectToBus(m_address, name);
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    return connection.send(signal);
}
