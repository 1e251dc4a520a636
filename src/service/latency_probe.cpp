#include "service/latency_probe.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using std::chrono::milliseconds;

// One thread per server, up to this many at once; a larger profile waits its turn.
constexpr int maxParallel = 32;

// Blocks its thread for at most the limit.
Latency connectTime(const LatencyTarget& target, milliseconds limit) {
    QElapsedTimer total;
    total.start();
    const QHostInfo lookup = QHostInfo::fromName(target.host);
    if (lookup.error() != QHostInfo::NoError || lookup.addresses().isEmpty())
        return std::nullopt;
    const qint64 left = limit.count() - total.elapsed();
    if (left <= 0)
        return std::nullopt;
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QElapsedTimer connecting;
    connecting.start();
    socket.connectToHost(lookup.addresses().constFirst(), quint16(target.port));
    if (!socket.waitForConnected(int(left)))
        return std::nullopt;
    // Rounded up: a server that answered never reads as taking no time at all.
    return std::chrono::ceil<milliseconds>(std::chrono::nanoseconds(connecting.nsecsElapsed()));
}

// Lives to the end of the program, so a measurement under way outlives whoever asked for it.
QThreadPool& probePool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(maxParallel);
        return made;
    }();
    return *pool;
}

} // namespace

QCoro::Task<QList<Latency>> measureLatencies(QList<LatencyTarget> targets, milliseconds limit) {
    QList<QFuture<Latency>> running;
    for (const LatencyTarget& target : targets) {
        if (target.host.isEmpty() || target.port <= 0 || target.port > 65535)
            running.append(QtFuture::makeReadyFuture(Latency()));
        else
            running.append(QtConcurrent::run(&probePool(), connectTime, target, limit));
    }
    QList<Latency> measured;
    for (QFuture<Latency>& future : running)
        measured.append(co_await future);
    co_return measured;
}
