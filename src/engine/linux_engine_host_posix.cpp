/*
 * Answers questions about sing-box on Linux from the file system and the process table, and ends
 * processes through signals with the grace period given at construction. Lookups by name and
 * endings share one executable name, so they concern the same processes. The proxy reset does
 * nothing but log.
 */
#include "engine/linux_engine_host.h"

#include "core/failure.h"
#include "platform/process_ending.h"
#include "engine/engine_log.h"
#include "engine/engine_texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString linuxEngineName = QStringLiteral("sing-box");

} // namespace

LinuxEngineHost::LinuxEngineHost(AppPaths paths, std::chrono::milliseconds termGrace, ProcTable proc)
    : m_paths(std::move(paths)), m_termGrace(termGrace), m_proc(std::move(proc)) {}

QCoro::Task<QString> LinuxEngineHost::findEngine() {
    // The first executable regular file wins, so a copy beside the client hides one in the support
    // folder, and either hides one on the PATH.
    for (const QString& dir : {m_paths.executableDir, m_paths.supportDir}) {
        const QFileInfo candidate(dir + QLatin1Char('/') + linuxEngineName);
        if (candidate.isFile() && candidate.isExecutable())
            co_return candidate.filePath();
    }
    const QStringList path = m_paths.env(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Given an empty list, findExecutable would search the process's own PATH instead, bypassing
    // the value read through m_paths.
    const QString found = path.isEmpty() ? QString() : QStandardPaths::findExecutable(linuxEngineName, path);
    if (found.isEmpty())
        throw StateFailure(texts::engine::engineMissingOnLinux);
    co_return found;
}

QString LinuxEngineHost::driverLibrary() const {
    return {};
}

QCoro::Task<QList<PortListener>> LinuxEngineHost::listenersOnPort(int port) {
    QList<PortListener> listeners;
    for (const ProcProcess& process : m_proc.listenersOnPort(port))
        listeners.append({process.name, process.pid});
    co_return listeners;
}

QCoro::Task<bool> LinuxEngineHost::anyEngineRunning() {
    co_return !m_proc.processesNamed(linuxEngineName).isEmpty();
}

QCoro::Task<> LinuxEngineHost::endProcess(qint64 pid) {
    co_await endProcessBySignals(pid, m_termGrace);
}

// The engine starts no processes of its own.
QCoro::Task<> LinuxEngineHost::endEngineTree(qint64 pid) {
    co_await endProcessBySignals(pid, m_termGrace);
}

QCoro::Task<> LinuxEngineHost::endAllEngines() {
    // Engines are ended one after another, so the time several slow ones take to end adds up.
    for (const ProcProcess& engine : m_proc.processesNamed(linuxEngineName))
        co_await endProcessBySignals(engine.pid, m_termGrace);
}

QCoro::Task<> LinuxEngineHost::resetSystemProxy() {
    qCInfo(lcEngine) << "no system proxy to reset on Linux: the client never sets one";
    co_return;
}
