#include "service/latency_probe.h"
#include "core/wait_for.h"

#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A loopback listener whose accept queue is full: the system drops new connection attempts until the
// queued one is taken, so a connect succeeds only on its retry after that.
class FullListener {
public:
    FullListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // With a backlog of 0 the queue holds one connection.
        m_queued = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_queued, reinterpret_cast<sockaddr*>(&address), size) != 0)
            m_port = 0;
    }
    ~FullListener() {
        for (const int fd : {m_taken, m_queued, m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    int port() const { return m_port; }
    void takeQueued() { m_taken = ::accept(m_listener, nullptr, nullptr); }

private:
    int m_listener = -1;
    int m_queued = -1;
    int m_taken = -1;
    int m_port = 0;
};

// A port nothing listens on: one the system just handed out and took back.
int closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class LatencyProbeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Listeners on loopback stand in for servers: one answering at once, a closed port, one that accepts
    // after a delay, and targets that cannot be measured at all.
    void measuresEachServerAtOnce() {
        QTcpServer open;
        QVERIFY(open.listen(QHostAddress::LocalHost));
        FullListener late;
        QVERIFY(late.port() != 0);
        QTimer::singleShot(300ms, [&late] { late.takeQueued(); });

        const QList<Latency> measured =
            waitForTask(measureLatencies({{QStringLiteral("127.0.0.1"), open.serverPort()},
                                          {QStringLiteral("127.0.0.1"), closedPort()},
                                          {QStringLiteral("localhost"), late.port()},
                                          {QString(), 443},
                                          {QStringLiteral("127.0.0.1"), 0}}));
        QCOMPARE(measured.size(), 5);
        // Loopback answers in far less than a millisecond, which still reads as one.
        QVERIFY(measured[0] && *measured[0] >= 1ms && *measured[0] < 200ms);
        QVERIFY(!measured[1]);
        // The retry after the first attempt was dropped comes about a second later.
        QVERIFY(measured[2]);
        QVERIFY2(*measured[2] >= 300ms && *measured[2] < 3000ms,
                 qPrintable(QString::number(measured[2]->count())));
        QVERIFY(!measured[3] && !measured[4]);
    }

    void aServerSlowerThanTheLimitHasNoTime() {
        FullListener never;
        QVERIFY(never.port() != 0);
        const QList<Latency> measured =
            waitForTask(measureLatencies({{QStringLiteral("127.0.0.1"), never.port()}}, 300ms));
        QCOMPARE(measured, QList<Latency>{std::nullopt});
    }
};

QTEST_GUILESS_MAIN(LatencyProbeTest)
#include "tst_latency_probe_posix.moc"
