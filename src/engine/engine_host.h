#pragma once

#include "platform/app_paths.h"
#include "platform/tool_runner.h"
#include "engine/tool_limits.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

// One process listening on the engine's mixed port.
struct PortListener {
    QString name; // the program's name as the system reports it, or a stand-in when it cannot be read
    qint64 pid = 0;
};

// What the tunnel asks of the operating system around its engine: where the engine lies, who listens on
// its port, which engines run, how they are ended, and the system proxy reset. One backend per system.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Where the engine program lies, searched afresh each time; throws StateFailure when it is nowhere.
    virtual QCoro::Task<QString> findEngine() = 0;
    // The TUN driver library that must lie beside the engine, or empty when the system needs none.
    virtual QString driverLibrary() const = 0;
    virtual QCoro::Task<QList<PortListener>> listenersOnPort(int port) = 0;
    virtual QCoro::Task<bool> anyEngineRunning() = 0;
    // Ends an engine that holds the port. Throws ToolFailure when the system's means cannot be used.
    virtual QCoro::Task<> endProcess(qint64 pid) = 0;
    // Ends the held engine and whatever it started; throws as endProcess.
    virtual QCoro::Task<> endEngineTree(qint64 pid) = 0;
    // Ends every engine on the machine; throws as endProcess.
    virtual QCoro::Task<> endAllEngines() = 0;
    // Throws StateFailure when the reset fails, ToolFailure when its tool cannot be run in time.
    virtual QCoro::Task<> resetSystemProxy() = 0;
};

// Makes this system's backend. Elsewhere than on Windows, the environment variable KIV_PLATFORM_TOOLS set
// to "windows" selects the Windows backend, run through whatever tools of those names the paths lead to.
std::unique_ptr<EngineHost> makeEngineHost(const AppPaths& paths, ToolRunner& tools, ToolLimits limits);
