#pragma once

#include "platform/proc_table.h"
#include "engine/engine_host.h"

#include <chrono>

// The engine's surroundings on Linux, without outside tools: the sing-box executable, listeners and
// engines read from /proc, processes ended by signals. The client never sets a system proxy there, so
// there is none to reset.
class LinuxEngineHost : public EngineHost {
public:
    // termGrace: how long a process has to end on TERM before it is killed.
    LinuxEngineHost(AppPaths paths, std::chrono::milliseconds termGrace, ProcTable proc = ProcTable());

    // Beside the client, in its local application data folder, then on the PATH.
    QCoro::Task<QString> findEngine() override;
    QString driverLibrary() const override;
    QCoro::Task<QList<PortListener>> listenersOnPort(int port) override;
    QCoro::Task<bool> anyEngineRunning() override;
    QCoro::Task<> endProcess(qint64 pid) override;
    QCoro::Task<> endEngineTree(qint64 pid) override;
    QCoro::Task<> endAllEngines() override;
    QCoro::Task<> resetSystemProxy() override;

private:
    AppPaths m_paths;
    std::chrono::milliseconds m_termGrace;
    ProcTable m_proc;
};
