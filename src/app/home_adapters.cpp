/*
 * Forwards the HomeTunnel calls to an owned KivTunnel, adding no logic. The coroutine calls return
 * the tunnel's own task, so a failure reaches whoever awaits it.
 */
#include "app/home_adapters.h"

#include "vpn/kiv_tunnel.h"

KivTunnelAdapter::KivTunnelAdapter(std::unique_ptr<KivTunnel> tunnel) : m_tunnel(std::move(tunnel)) {}

// Defined here, where KivTunnel is complete: unique_ptr cannot delete a type that is only
// forward-declared.
KivTunnelAdapter::~KivTunnelAdapter() = default;

QCoro::Task<> KivTunnelAdapter::start(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                      OrderedStringSet presets) {
    return m_tunnel->start(std::move(domains), std::move(endpoint), mode, std::move(presets));
}

QCoro::Task<> KivTunnelAdapter::stop(bool settle) {
    return m_tunnel->stop(settle);
}

QCoro::Task<> KivTunnelAdapter::emergencyReset() {
    return m_tunnel->emergencyReset();
}

bool KivTunnelAdapter::isRunning() const {
    return m_tunnel->isRunning();
}

void KivTunnelAdapter::setOnEngineExit(std::function<void()> handler) {
    // Assigning replaces the former handler, and an empty function clears it.
    m_tunnel->onEngineExit = std::move(handler);
}

QString KivTunnelAdapter::controlSecret() const {
    return m_tunnel->controlSecret();
}
