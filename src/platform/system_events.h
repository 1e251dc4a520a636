#pragma once

#include <QObject>

#include <memory>

// What the system says that a live session must hear of: the machine woke from sleep, and the network
// came or went. A session that was fine before sleep or on the old network checks itself at once.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the network is reachable as far as the system can tell; true when it cannot tell.
    bool online() const { return m_online; }

Q_SIGNALS:
    void resumed();
    void onlineChanged(bool online);

protected:
    void setOnline(bool online);
    void reportResume();

private:
    bool m_online = true;
};

// This system's events: reachability from the toolkit's network information; resume from the power
// notification on Windows and from the login manager's PrepareForSleep on the system bus elsewhere.
std::unique_ptr<SystemEvents> makeSystemEvents();
