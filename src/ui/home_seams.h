#pragma once

#include "core/ordered_set.h"
#include "engine/health_probe.h"
#include "model/kiv_profile.h"
#include "model/proxy_mode.h"
#include "service/kiv_api.h"
#include "service/kiv_presence.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the connection controller needs of the parts it drives. Production adapters sit over the real
// tunnel, service client and presence reporter; tests drive scripted fakes, so every interleaving can be
// played out step by step.

class HomeTunnel {
public:
    virtual ~HomeTunnel() = default;
    // Completes once the engine is up; a failure carries a user-facing message.
    virtual QCoro::Task<> start(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                OrderedStringSet presets) = 0;
    virtual QCoro::Task<> stop(bool settle = true) = 0;
    // A recovery's restart: takes a held engine down and starts it once on the endpoint.
    virtual QCoro::Task<> restartOnce(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                      OrderedStringSet presets) = 0;
    // The engine's delay test through the running tunnel: true when the session answers.
    virtual QCoro::Task<bool> probeHealth(HealthProbe probe) = 0;
    virtual QCoro::Task<> emergencyReset() = 0;
    // Ends a held engine at once, without the tools: for the end of the run, when a stop ran out of time.
    virtual void endEngineNow() = 0;
    // Deletes the engine document, which holds the current key's server credentials.
    virtual void removeDocument() = 0;
    virtual bool isRunning() const = 0;
    // Called when the engine ends by itself (never during stop or emergencyReset); empty clears it.
    virtual void setOnEngineExit(std::function<void()> handler) = 0;
    virtual QString controlSecret() const = 0;
    // For the diagnostics report: the installed engine's version, or why it cannot be told, and the tail
    // of the output of the engine held last.
    virtual QCoro::Task<QString> engineVersion() = 0;
    virtual QString recentEngineOutput() const = 0;
};

class HomeService {
public:
    virtual ~HomeService() = default;
    virtual QCoro::Task<KivProfile> fetchProfile(QString code, QString deviceId) = 0;
    virtual QCoro::Task<KeyInfo> lookupKey(QString code) = 0;
};

class HomePresence {
public:
    virtual ~HomePresence() = default;
    virtual void start(const QString& code, const QString& deviceId) = 0;
    virtual QCoro::Task<> stop(bool finalReport) = 0;
    virtual void dispose() = 0;
    // Hears the engine's rates while reporting; an empty listener stops hearing them.
    virtual void setRatesListener(std::function<void(TrafficRates)> listener) = 0;
};

// The tray icon, when the desktop offers one.
class HomeTray {
public:
    virtual ~HomeTray() = default;
    virtual QCoro::Task<> init() = 0;
    virtual QCoro::Task<> refreshMenu(bool force = false) = 0;
    virtual QCoro::Task<> destroy() = 0;
    // False where the desktop shows no tray icons (then hiding the window would lose it).
    virtual bool available() const { return true; }
    // A notification of the system's, from the tray icon.
    virtual void notify(const QString& title, const QString& text) = 0;
};
