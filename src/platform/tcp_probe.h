#pragma once

#include <QCoroTask>
#include <QString>

// True when a TCP connection to host:port succeeds; the connection is closed at once. No time limit of
// its own: the system's connect behaviour decides (a refused loopback connect fails at once).
QCoro::Task<bool> tcpConnects(QString host, quint16 port);
