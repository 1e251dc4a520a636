#pragma once

#include "core/ordered_set.h"
#include "engine/health_probe.h"
#include "engine/singbox_process.h"
#include "model/kiv_profile.h"
#include "model/proxy_mode.h"
#include "platform/app_paths.h"
#include "platform/tool_runner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// The one way the client brings the tunnel up and down: writes the engine's document, checks the TUN
// driver library where the system needs one, starts the engine and, on the way down, resets the system proxy
// before stopping it.
class KivTunnel {
public:
    KivTunnel(AppPaths paths, ToolRunner& tools, QString serviceHost, SingboxProcessTiming timing = {});

    // Completes when the engine is up; throws a failure meant for the user. With an engine already held
    // the document is rewritten and the engine kept as it is.
    QCoro::Task<> start(QStringList domains, KivEndpoint endpoint, ProxyMode mode, OrderedStringSet presets);
    // Takes a held engine down and starts it once on the endpoint, with no second attempt: a recovery's
    // own waits between its restarts give a busy adapter its time.
    QCoro::Task<> restartOnce(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                              OrderedStringSet presets);
    // The engine's delay test through the running tunnel.
    QCoro::Task<bool> probeHealth(const HealthProbe& probe) const { return probe.run(m_controlSecret); }
    // Resets the system proxy (its failure is ignored), then stops the engine. An engine ending because of
    // this never reaches onEngineExit.
    QCoro::Task<> stop(bool settle = true);
    QCoro::Task<> emergencyReset();
    bool isRunning() const { return process.isRunning(); }
    // Deletes the engine document, if any: it holds the server's credentials.
    void removeDocument();
    // Writes sing-box.json (owner-only, replaced atomically) and answers its path.
    QCoro::Task<QString> writeDesktopConfig(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                                            OrderedStringSet presets);
    // The secret of the engine's control API in the document last written; it changes at every start
    // that launches a new engine.
    QString controlSecret() const { return m_controlSecret; }

    SingboxProcess process;
    // Run when the engine ends by itself; handed to the process at every start.
    std::function<void()> onEngineExit;

private:
    QCoro::Task<> startEngine(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                              OrderedStringSet presets, bool retry);
    QString documentPath() const;
    static bool looksLikeTunPermissionError(const std::exception_ptr& failure, const QString& log);

    AppPaths m_paths;
    QString m_serviceHost;
    QString m_controlSecret;
};
