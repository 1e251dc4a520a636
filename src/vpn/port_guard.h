#pragma once

#include "platform/tool_runner.h"
#include "vpn/tool_limits.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>

// One process listening on the engine's mixed port.
struct PortListener {
    QString name; // image name as tasklist reports it, or "pid-" + id
    qint64 pid = 0;
};

struct PortGuardTiming {
    std::chrono::milliseconds recheckDelay{300}; // after killing engines, before looking again
};

// Keeps the engine's mixed port free: engines holding it are killed, any other program is refused and
// left alone. Works through the Windows tools netstat, tasklist and taskkill.
class PortGuard {
public:
    using Timing = PortGuardTiming;
    static constexpr int mixedPort = 2080;

    // Completes when nothing listens on the mixed port; throws StateFailure otherwise, and ToolFailure when
    // a tool cannot be run or passes its limit.
    static QCoro::Task<> ensureMixedPortFree(ToolRunner& tools, ToolLimits limits, Timing timing = {});
    static QCoro::Task<bool> anySingBoxRunning(ToolRunner& tools, ToolLimits limits);
    // Ids listening on 127.0.0.1 or 0.0.0.0 at the mixed port in a "netstat -ano" listing; sorted, unique.
    // A listener is told by its state "LISTENING", or, in any display language, by the foreign address
    // "0.0.0.0:0" that only a listening IPv4 socket shows.
    static QList<qint64> parseWindowsNetstatPids(const QString& text);
    // The listeners of the listing, each named through one tasklist run.
    static QCoro::Task<QList<PortListener>> parseWindowsNetstatSync(ToolRunner& tools, ToolLimits limits,
                                                                    QString text);

private:
    static QCoro::Task<QList<PortListener>> listenersOnPort(ToolRunner& tools, ToolLimits limits);
    static QCoro::Task<> kill(ToolRunner& tools, ToolLimits limits, qint64 pid);
};
