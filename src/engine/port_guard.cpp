/*
 * Clears the mixed port before an engine start: it lists the listeners, ends those whose name
 * looks like the engine's and then looks a second time. Listeners are handled in order, so engines
 * listed ahead of a foreign program are already ended when that program causes the refusal.
 */
#include "engine/port_guard.h"

#include "core/failure.h"
#include "engine/engine_texts.h"

#include <QCoroTimer>
#include <QStringList>

namespace {

// Matches part of the name in any letter case, so "Sing-Box.exe" counts as an engine.
bool isEngineName(const QString& name) {
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("sing-box")) || lower.contains(QLatin1String("singbox"));
}

} // namespace

QCoro::Task<> PortGuard::ensureMixedPortFree(EngineHost& host, Timing timing) {
    const QList<PortListener> listeners = co_await host.listenersOnPort(mixedPort);
    if (listeners.isEmpty())
        co_return;
    for (const PortListener& listener : listeners) {
        if (!isEngineName(listener.name))
            throw StateFailure(texts::engine::portTaken(mixedPort, listener.name, listener.pid));
        co_await host.endProcess(listener.pid);
    }
    // An ended process may not have given up its port at once.
    co_await QCoro::sleepFor(timing.recheckDelay);
    const QList<PortListener> remaining = co_await host.listenersOnPort(mixedPort);
    if (remaining.isEmpty())
        co_return;
    QStringList described;
    for (const PortListener& listener : remaining)
        described.append(listener.name + QLatin1Char(':') + QString::number(listener.pid));
    throw StateFailure(texts::engine::portStillTaken(mixedPort, described.join(QStringLiteral(", "))));
}
