// A stand-in for the engine program: "version" prints a configurable text; "run -c FILE" reads the
// document, listens on its mixed inbound and serves "/traffic" and the delay test
// ("/proxies/proxy/delay") on its control address. The environment (standin_env.h) makes it slow, noisy,
// portless, short-lived, crash at every start or silent towards some servers; the state directory records
// every run.
#include "standin_env.h"
#include "standin_state.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The fallback applies only when the variable is unset; one set to an empty string comes back
// empty.
QString env(const char* name, const QString& fallback = {}) {
    return qEnvironmentVariable(name, fallback);
}

// Flushing after each text lets a reader on a pipe see it at once, even if the process is killed a
// moment later. Empty text writes nothing, so callers can pass the value of an unset variable
// straight in.
void print(FILE* stream, const QString& text) {
    if (text.isEmpty())
        return;
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// Exits without unwinding the stack, so nothing after the call runs. When run() fails this way,
// its registration file stays in the state directory, because only the normal end of run() removes
// it.
[[noreturn]] void fatal(const QString& message) {
    print(stderr, QStringLiteral("FATAL[0000] %1\n").arg(message));
    std::exit(1);
}

// What run() needs from the configuration. A controlPort of 0 means no control address, and an
// empty secret means requests need no authorization.
struct Document {
    QString mixedHost;
    quint16 mixedPort = 0;
    QString controlHost;
    quint16 controlPort = 0;
    QString secret;
    QString server; // where the "proxy" outbound connects
};

// Missing keys and malformed JSON give empty strings and zeros instead of errors, so a broken
// document is noticed only at the check for a mixed inbound at the end.
Document readDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fatal(QStringLiteral("read config at %1: %2").arg(path, file.errorString()));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    Document document;
    // The loop does not stop at a match: with several mixed inbounds, the last one wins.
    for (const QJsonValue inbound : root.value(QLatin1String("inbounds")).toArray()) {
        const QJsonObject object = inbound.toObject();
        if (object.value(QLatin1String("type")).toString() != QLatin1String("mixed"))
            continue;
        document.mixedHost = object.value(QLatin1String("listen")).toString();
        document.mixedPort = quint16(object.value(QLatin1String("listen_port")).toInt());
    }
    const QJsonObject api =
        root.value(QLatin1String("experimental")).toObject().value(QLatin1String("clash_api")).toObject();
    const QString controller = api.value(QLatin1String("external_controller")).toString();
    document.controlHost = controller.section(QLatin1Char(':'), 0, -2);
    document.controlPort = quint16(controller.section(QLatin1Char(':'), -1).toInt());
    document.secret = api.value(QLatin1String("secret")).toString();
    for (const QJsonValue outbound : root.value(QLatin1String("outbounds")).toArray())
        if (outbound.toObject().value(QLatin1String("tag")).toString() == QLatin1String("proxy"))
            document.server = outbound.toObject().value(QLatin1String("server")).toString();
    if (document.mixedHost.isEmpty())
        fatal(QStringLiteral("config has no mixed inbound"));
    return document;
}

// The rates set in the environment, else rates that rise and fall over a minute, as a user's would.
QStringList currentRates() {
    // A fixed value is "up,down": "100,2000" reports 100 up and 2000 down on every line.
    if (const QString fixed = env(standin::trafficVar); !fixed.isEmpty())
        return fixed.split(QLatin1Char(','));
    // The phase makes one full turn per minute of wall clock, so it does not depend on when the
    // stream was opened.
    const double phase = 2 * std::numbers::pi * double(QDateTime::currentMSecsSinceEpoch() % 60000) / 60000.0;
    // The offsets exceed the amplitudes, so neither rate can go negative: up stays within 5000 to
    // 55000, down within 100000 to 1100000. Five seconds into a minute the phase is pi/6, which
    // gives about 55000 up and 383493 down.
    const auto up = qint64(30000 + 25000 * std::sin(3 * phase));
    const auto down = qint64(600000 + 500000 * std::sin(phase) * std::cos(5 * phase));
    return {QString::number(up), QString::number(down)};
}

// Serves "GET /traffic" as a never-ending chunked stream of rate lines, one a second, and the delay test:
// 200 with a delay, or 504 when the server is one of the silent hosts.
class ControlServer : public QTcpServer {
public:
    // Each signal drains the whole queue of waiting connections. The socket is also the context of
    // its readyRead handler, so the handler goes away with the socket.
    ControlServer(QString secret, QString server, StandinState state)
        : m_secret(std::move(secret)), m_server(std::move(server)), m_state(std::move(state)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

private:
    // Runs for each batch of bytes and returns until the blank line that ends the headers has
    // arrived, so a request split over several packets is put together in m_pending first.
    void answer(QTcpSocket* socket) {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // One request per connection: without this, later bytes from the client would start a
        // second answer in the middle of the first.
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // Split before the removal below: request refers into m_pending and is invalid once its
        // entry is gone, while the lines are copies.
        const QList<QByteArray> lines = request.split('\n');
        m_pending.remove(socket);
        QByteArray authorization;
        // The header name matches in any case, but the value comes from the untouched line. 14 is
        // the length of "authorization:", and trimming drops the space and the carriage return
        // left by the split: "Authorization: Bearer abc" gives "Bearer abc".
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(14).trimmed();
        const bool traffic = lines.value(0).startsWith("GET /traffic ");
        const bool allowed = m_secret.isEmpty() || authorization == "Bearer " + m_secret.toUtf8();
        // Handled before the traffic status is worked out, because delay tests go to a log of
        // their own.
        if (lines.value(0).startsWith("GET /proxies/proxy/delay?")) {
            answerDelay(socket, allowed);
            return;
        }
        // The path is judged before the secret, so an unknown path gets 404 even without
        // authorization.
        const QByteArray status = !traffic ? "404 Not Found" : allowed ? "200 OK" : "401 Unauthorized";
        m_state.appendLine(QString::fromLatin1(standin::trafficLog), QString::fromLatin1(status.left(3)));
        if (!traffic || !allowed) {
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        // Chunked, since a stream without an end has no length to announce.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The socket owns the timer, so deleting the socket after a disconnect also stops the rate
        // lines.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { sendRates(socket); });
        timer->start(1000);
        // The first line goes out at once; the timer would deliver it only after a second.
        sendRates(socket);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Authorization comes first: a request without the right secret gets 401 even when the server
    // is listed as silent. The 504 is sent immediately, with no real waiting.
    void answerDelay(QTcpSocket* socket, bool allowed) {
        const bool silent = env(standin::silentHostsVar).split(QLatin1Char(',')).contains(m_server);
        const QByteArray status = !allowed ? "401 Unauthorized" : silent ? "504 Gateway Timeout" : "200 OK";
        const QByteArray body = !allowed ? QByteArray(R"({"message":"Unauthorized"})")
                                : silent ? QByteArray(R"({"message":"Timeout"})")
                                         : QByteArray(R"({"delay":42})");
        // Logs the status code and the server, parted by a tab, before the answer goes out.
        m_state.appendLine(QString::fromLatin1(standin::probeLog),
                           QString::fromLatin1(status.left(3)) + QLatin1Char('\t') + m_server);
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static void sendRates(QTcpSocket* socket) {
        const QStringList rates = currentRates();
        const QByteArray line =
            QStringLiteral("{\"up\":%1,\"down\":%2}\n").arg(rates.value(0), rates.value(1)).toUtf8();
        // A chunk is its size in hexadecimal, a line break, the data and another line break. For
        // 100 up and 2000 down the line has 23 bytes with its newline, so the size reads "17".
        socket->write(QByteArray::number(line.size(), 16) + "\r\n" + line + "\r\n");
    }

    QString m_secret;
    QString m_server;
    StandinState m_state;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// How many runs the state directory's engine log holds, this one included.
int runsSoFar(const StandinState& state) {
    // main() logs process id, directory and arguments parted by tabs, so field 2 is the first
    // argument. Runs of "version" do not count, and the empty piece after the last newline has no
    // such field.
    int runs = 0;
    for (const QString& line :
         QString::fromUtf8(state.read(QString::fromLatin1(standin::engineLog))).split(QLatin1Char('\n')))
        if (line.split(QLatin1Char('\t')).mid(2, 1) == QStringList{QStringLiteral("run")})
            ++runs;
    return runs;
}

int version() {
    print(stdout, env(standin::versionTextVar,
                      QStringLiteral("sing-box version 1.12.4\n\nEnvironment: go1.23.1 linux/amd64\n")));
    print(stderr, env(standin::stderrVar));
    return env(standin::versionExitVar, QStringLiteral("0")).toInt();
}

int run(QCoreApplication& app, const QString& configPath) {
    const StandinState state = StandinState::fromEnvironment();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString registration = QString::fromLatin1(standin::enginesDir) + QLatin1Char('/') + pid;
    const QString imageName = env(standin::imageNameVar, QStringLiteral("sing-box.exe"));
    // Registered by image name alone before anything can fail or wait; openPorts writes the file
    // again with the port once it listens.
    state.write(registration, imageName.toUtf8());
    print(stdout, env(standin::stdoutVar));
    print(stderr, env(standin::stderrVar));
    // Read after the configured output is printed, so that output appears even when the document
    // is rejected.
    const Document document = readDocument(configPath);

    QTcpServer mixed;
    ControlServer control(document.secret, document.server, state);
    // Clients can connect to the mixed port, but their sockets are dropped at once: nothing is
    // proxied.
    QObject::connect(&mixed, &QTcpServer::newConnection, &mixed, [&mixed] {
        while (QTcpSocket* socket = mixed.nextPendingConnection())
            socket->deleteLater();
    });
    // With the no-port setting the process keeps running but opens neither port, and its
    // registration never gains one.
    const auto openPorts = [&] {
        if (env(standin::noPortVar) == QLatin1String("1"))
            return;
        if (!mixed.listen(QHostAddress(document.mixedHost), document.mixedPort))
            fatal(QStringLiteral("start service: listen tcp %1:%2: %3")
                      .arg(document.mixedHost, QString::number(document.mixedPort), mixed.errorString()));
        if (document.controlPort != 0 &&
            !control.listen(QHostAddress(document.controlHost), document.controlPort))
            fatal(
                QStringLiteral("start clash api: listen tcp %1:%2: %3")
                    .arg(document.controlHost, QString::number(document.controlPort), control.errorString()));
        // Uses the port really bound, which differs from the document's when that is 0 and the
        // system picks one.
        state.write(registration, imageName.toUtf8() + '\n' + QByteArray::number(mixed.serverPort()));
    };
    // The timer fires only inside app.exec(), so even with a delay of 0 the crash check below
    // comes first and a crashing run never opens a port.
    QTimer::singleShot(env(standin::delayVar, QStringLiteral("0")).toInt(), &app, openPorts);
    // 0 turns crashing off. With 2, the first run in this state directory survives and the second
    // and later ones fail.
    const int crashFrom = env(standin::crashFromRunVar, QStringLiteral("0")).toInt();
    if (crashFrom > 0 && runsSoFar(state) >= crashFrom)
        fatal(QStringLiteral("start service: crashed at start (run %1)").arg(runsSoFar(state)));
    // Counts from here, not from the opening of the ports: if it is shorter than the delay, the
    // process ends without having listened.
    if (const QString exitAfter = env(standin::exitAfterVar); !exitAfter.isEmpty())
        QTimer::singleShot(exitAfter.toInt(), &app,
                           [&app] { app.exit(env(standin::exitCodeVar, QStringLiteral("1")).toInt()); });
    const int code = app.exec();
    QFile::remove(state.path(registration));
    return code;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Logged before the arguments are examined, so rejected calls are recorded too and runsSoFar()
    // finds the current run.
    const QStringList logLine{QString::number(QCoreApplication::applicationPid()), QDir::currentPath()};
    StandinState::fromEnvironment().appendLine(QString::fromLatin1(standin::engineLog),
                                               (logLine + args).join(QLatin1Char('\t')));
    if (args == QStringList{QStringLiteral("version")})
        return version();
    if (args.size() == 3 && args[0] == QLatin1String("run") && args[1] == QLatin1String("-c"))
        return run(app, args[2]);
    print(stderr, QStringLiteral("usage: sing-box version | run -c FILE\n"));
    return 2;
}
