/*
 * Wraps the tunnel, the service client and the presence reporter in adapters that own them and
 * mostly pass calls straight on. What the adapters add is log masking: the key is hidden before a
 * request uses it, and the secrets of a fetched profile before the caller receives it.
 */
#include "ui/home_adapters.h"

#include "diagnostics/diagnostics_sources.h"
#include "engine/kiv_tunnel.h"
#include "platform/log_mask.h"
#include "platform/tool_runner.h"
#include "service/kiv_api.h"
#include "service/kiv_presence.h"

namespace {

// The key goes out with every call and the profile brings each server's credentials: all stay out of the
// log from the moment the client holds them.
void hideProfileSecrets(const KivProfile& profile) {
    for (const QString& secret : profileSecrets(profile))
        logMask().hide(secret);
}

// A coroutine of its own, so that the masking runs between the arrival of the profile and its
// return. Code and device id are taken by value because they must outlive the suspended caller's
// arguments; the api is only referenced and has to live until the task ends.
QCoro::Task<KivProfile> fetchHidingSecrets(const KivApi& api, QString code, QString deviceId) {
    KivProfile profile = co_await api.fetchProfile(std::move(code), std::move(deviceId));
    hideProfileSecrets(profile);
    co_return profile;
}

} // namespace

KivTunnelAdapter::KivTunnelAdapter(std::unique_ptr<KivTunnel> tunnel, std::unique_ptr<ToolRunner> tools)
    : m_tools(std::move(tools)), m_tunnel(std::move(tunnel)) {}

// Defined where the owned types are complete, which unique_ptr needs in order to delete them.
KivTunnelAdapter::~KivTunnelAdapter() = default;

QCoro::Task<> KivTunnelAdapter::start(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                      OrderedStringSet presets) {
    return m_tunnel->start(std::move(domains), std::move(endpoint), mode, std::move(presets));
}

QCoro::Task<> KivTunnelAdapter::stop(bool settle) {
    return m_tunnel->stop(settle);
}

QCoro::Task<> KivTunnelAdapter::restartOnce(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                            OrderedStringSet presets) {
    return m_tunnel->restartOnce(std::move(domains), std::move(endpoint), mode, std::move(presets));
}

QCoro::Task<bool> KivTunnelAdapter::probeHealth(HealthProbe probe) {
    co_return co_await m_tunnel->probeHealth(probe);
}

QCoro::Task<> KivTunnelAdapter::emergencyReset() {
    return m_tunnel->emergencyReset();
}

// Kills the process directly and returns no task, so unlike stop there is nothing to await.
void KivTunnelAdapter::endEngineNow() {
    m_tunnel->process.kill();
}

void KivTunnelAdapter::removeDocument() {
    m_tunnel->removeDocument();
}

bool KivTunnelAdapter::isRunning() const {
    return m_tunnel->isRunning();
}

// Replaces the previous handler, so one handler at a time is told; an empty function removes it.
void KivTunnelAdapter::setOnEngineExit(std::function<void()> handler) {
    m_tunnel->onEngineExit = std::move(handler);
}

QString KivTunnelAdapter::controlSecret() const {
    return m_tunnel->controlSecret();
}

QCoro::Task<QString> KivTunnelAdapter::engineVersion() {
    return engineVersionText(m_tunnel->process);
}

QString KivTunnelAdapter::recentEngineOutput() const {
    return m_tunnel->process.recentLog();
}

KivApiAdapter::KivApiAdapter(std::unique_ptr<KivApi> api) : m_api(std::move(api)) {}

KivApiAdapter::~KivApiAdapter() = default;

QCoro::Task<KivProfile> KivApiAdapter::fetchProfile(QString code, QString deviceId) {
    // Must come before the move below, which may leave code empty, and before the request that
    // could log it.
    logMask().hide(code);
    return fetchHidingSecrets(*m_api, std::move(code), std::move(deviceId));
}

QCoro::Task<KeyInfo> KivApiAdapter::lookupKey(QString code) {
    // Hidden here as well, because a key can be looked up without its profile ever being fetched.
    logMask().hide(code);
    return m_api->lookupKey(std::move(code));
}

KivPresenceAdapter::KivPresenceAdapter(std::unique_ptr<KivPresenceReporter> reporter)
    : m_reporter(std::move(reporter)) {}

KivPresenceAdapter::~KivPresenceAdapter() = default;

void KivPresenceAdapter::start(const QString& code, const QString& deviceId) {
    m_reporter->start(code, deviceId);
}

QCoro::Task<> KivPresenceAdapter::stop(bool finalReport) {
    return m_reporter->stop(finalReport);
}

void KivPresenceAdapter::dispose() {
    m_reporter->dispose();
}

// Holds a single listener: setting another replaces the one before.
void KivPresenceAdapter::setRatesListener(std::function<void(TrafficRates)> listener) {
    m_reporter->onRates = std::move(listener);
}
