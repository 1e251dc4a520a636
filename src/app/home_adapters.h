/*
 * Declares adapters that let the home page controller reach a tunnel, a service client and a
 * presence reporter through abstract interfaces. The adapted types are only forward-declared,
 * which keeps their headers out of whatever includes this one and is why each adapter declares its
 * destructor instead of leaving it implicit.
 */
#pragma once

#include "app/home_seams.h"

#include <memory>

class KivApi;
class KivPresenceReporter;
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

class KivApiAdapter : public HomeService {
public:
    explicit KivApiAdapter(std::unique_ptr<KivApi> api);
    ~KivApiAdapter() override;

    // The strings come by value, because a coroutine that took references could find them dangling
    // after it suspends.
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

private:
    std::unique_ptr<KivPresenceReporter> m_reporter;
};
