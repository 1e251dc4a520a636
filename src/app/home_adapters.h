#pragma once

#include "app/home_seams.h"

#include <memory>

class KivTunnel;

// The connection controller's seams over the real parts. Each adapter owns what it adapts.

class KivTunnelAdapter : public HomeTunnel {
public:
    explicit KivTunnelAdapter(std::unique_ptr<KivTunnel> tunnel);
    ~KivTunnelAdapter() override;

    QCoro::Task<> start(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                        OrderedStringSet presets) override;
    QCoro::Task<> stop(bool settle) override;
    QCoro::Task<> emergencyReset() override;
    bool isRunning() const override;
    void setOnEngineExit(std::function<void()> handler) override;
    QString controlSecret() const override;

private:
    std::unique_ptr<KivTunnel> m_tunnel;
};
