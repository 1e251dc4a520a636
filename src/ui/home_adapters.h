/*
 * Binds the home screen's abstract interfaces to the concrete tunnel, service API and presence
 * reporter. Those classes are only forward-declared, so including this header does not pull in
 * their definitions. Each wrapper receives its part at construction and holds it until its own
 * destruction.
 */
#pragma once

#include "ui/home_seams.h"

#include <memory>

class KivApi;
class KivPresenceReporter;
class KivTunnel;
class ToolRunner;

// The connection controller's seams over the real parts. Each adapter owns what it adapts.

class KivTunnelAdapter : public HomeTunnel {
public:
    // tools: what the tunnel runs its tools through, when the adapter is to keep it alive too.
    explicit KivTunnelAdapter(std::unique_ptr<KivTunnel> tunnel, std::unique_ptr<ToolRunner> tools = nullptr);
    // Defined out of line because unique_ptr needs the complete type to delete its object, and
    // KivTunnel and ToolRunner are incomplete here; the same holds for the other two adapters.
    ~KivTunnelAdapter() override;

    QCoro::Task<> start(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                        OrderedStringSet presets) override;
    QCoro::Task<> stop(bool settle) override;
    QCoro::Task<> restartOnce(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                              OrderedStringSet presets) override;
    QCoro::Task<bool> probeHealth(HealthProbe probe) override;
    QCoro::Task<> emergencyReset() override;
    void endEngineNow() override;
    void removeDocument() override;
    bool isRunning() const override;
    void setOnEngineExit(std::function<void()> handler) override;
    QString controlSecret() const override;
    QCoro::Task<QString> engineVersion() override;
    QString recentEngineOutput() const override;

    // The reference stays valid only as long as the adapter does, and the adapter must have been
    // given a tunnel.
    KivTunnel& tunnel() { return *m_tunnel; }

private:
    // Declared before m_tunnel so that it is destroyed after it: members go in reverse order, and
    // the tunnel may still use its tools while it is being destroyed.
    std::unique_ptr<ToolRunner> m_tools;
    std::unique_ptr<KivTunnel> m_tunnel;
};

class KivApiAdapter : public HomeService {
public:
    explicit KivApiAdapter(std::unique_ptr<KivApi> api);
    ~KivApiAdapter() override;

    QCoro::Task<KivProfile> fetchProfile(QString code, QString deviceId) override;
    QCoro::Task<KeyInfo> lookupKey(QString code) override;

private:
    std::unique_ptr<KivApi> m_api;
};

class KivPresenceAdapter : public HomePresence {
public:
    explicit KivPresenceAdapter(std::unique_ptr<KivPresenceReporter> reporter);
    ~KivPresenceAdapter() override;

    void start(const QString& code, const QString& deviceId) override;
    QCoro::Task<> stop(bool finalReport) override;
    void dispose() override;
    void setRatesListener(std::function<void(TrafficRates)> listener) override;

private:
    std::unique_ptr<KivPresenceReporter> m_reporter;
};
