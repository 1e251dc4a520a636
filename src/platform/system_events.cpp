/*
 * Turns what a subclass learns from the system into signals, dropping repeated reports of the same
 * network state.
 */
#include "platform/system_events.h"

#include "platform/platform_log.h"

void SystemEvents::setOnline(bool online) {
    if (online == m_online)
        return;
    // Stored before the signal, so a slot calling online() sees the new state.
    m_online = online;
    qCInfo(lcPlatform) << (online ? "the network is back" : "the network is gone");
    Q_EMIT onlineChanged(online);
}

void SystemEvents::reportResume() {
    qCInfo(lcPlatform) << "the machine woke from sleep";
    Q_EMIT resumed();
}
