/*
 * Tries a TCP connection and reports whether it succeeded; the first connected or error signal
 * sets the latch that the coroutine waits on.
 */
#include "platform/tcp_probe.h"

#include "platform/event_latch.h"

#include <QTcpSocket>

QCoro::Task<bool> tcpConnects(QString host, quint16 port) {
    EventLatch decided;
    bool connected = false;
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::connected, &decided, [&] {
        connected = true;
        decided.set();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &decided, [&] { decided.set(); });
    // Started after both handlers are connected, so an early outcome is not missed.
    socket.connectToHost(host, port);
    co_await decided.wait();
    socket.abort();
    co_return connected;
}
