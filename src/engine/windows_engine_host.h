#pragma once

#include "engine/engine_host.h"
#include "engine/tool_limits.h"

// The engine's surroundings on Windows, through the system's tools: sing-box.exe with wintun.dll beside it,
// netstat and tasklist to see processes, taskkill to end them, PowerShell to reset the proxy.
class WindowsEngineHost : public EngineHost {
public:
    WindowsEngineHost(AppPaths paths, ToolRunner& tools, ToolLimits limits);

    QCoro::Task<QString> findEngine() override;
    QString driverLibrary() const override;
    QCoro::Task<QList<PortListener>> listenersOnPort(int port) override;
    QCoro::Task<bool> anyEngineRunning() override;
    QCoro::Task<> endProcess(qint64 pid) override;
    QCoro::Task<> endEngineTree(qint64 pid) override;
    QCoro::Task<> endAllEngines() override;
    QCoro::Task<> resetSystemProxy() override;

    // Ids listening on 127.0.0.1 or 0.0.0.0 at the port in a "netstat -ano" listing; sorted, unique.
    // A listener is told by its state "LISTENING", or, in any display language, by the foreign address
    // "0.0.0.0:0" that only a listening IPv4 socket shows.
    static QList<qint64> parseNetstatPids(const QString& text, int port);
    // The listeners of the listing, each named through one tasklist run ("pid-" + id when it names none).
    static QCoro::Task<QList<PortListener>> nameNetstatListeners(ToolRunner& tools, ToolLimits limits,
                                                                 QString text, int port);

private:
    AppPaths m_paths;
    ToolRunner& m_tools;
    ToolLimits m_limits;
};
