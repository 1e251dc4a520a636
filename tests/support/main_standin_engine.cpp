// A stand-in for the engine program: "version" prints a configurable text; "run -c FILE" reads the
// document, listens on its mixed inbound and serves "/traffic" on its control address. The environment
// (standin_env.h) makes it slow, noisy, portless or short-lived; the state directory records every run.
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

QString env(const char* name, const QString& fallback = {}) {
    return qEnvironmentVariable(name, fallback);
}

void print(FILE* stream, const QString& text) {
    if (text.isEmpty())
        return;
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

[[noreturn]] void fatal(const QString& message) {
    print(stderr, QStringLiteral("FATAL[0000] %1\n").arg(message));
    std::exit(1);
}

struct Document {
    QString mixedHost;
    quint16 mixedPort = 0;
    QString controlHost;
    quint16 controlPort = 0;
    QString secret;
};

Document readDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fatal(QStringLiteral("read config at %1: %2").arg(path, file.errorString()));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    Document document;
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
    if (document.mixedHost.isEmpty())
        fatal(QStringLiteral("config has no mixed inbound"));
    return document;
}

// The rates set in the environment, else rates that rise and fall over a minute, as a user's would.
QStringList currentRates() {
    if (const QString fixed = env(standin::trafficVar); !fixed.isEmpty())
        return fixed.split(QLatin1Char(','));
    const double phase = 2 * std::numbers::pi * double(QDateTime::currentMSecsSinceEpoch() % 60000) / 60000.0;
    const auto up = qint64(30000 + 25000 * std::sin(3 * phase));
    const auto down = qint64(600000 + 500000 * std::sin(phase) * std::cos(5 * phase));
    return {QString::number(up), QString::number(down)};
}

// Serves "GET /traffic" as a never-ending chunked stream of rate lines, one a second.
class TrafficServer : public QTcpServer {
public:
    TrafficServer(QString secret, StandinState state)
        : m_secret(std::move(secret)), m_state(std::move(state)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

private:
    void answer(QTcpSocket* socket) {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        const QList<QByteArray> lines = request.split('\n');
        m_pending.remove(socket);
        QByteArray authorization;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(14).trimmed();
        const bool traffic = lines.value(0).startsWith("GET /traffic ");
        const bool allowed = m_secret.isEmpty() || authorization == "Bearer " + m_secret.toUtf8();
        const QByteArray status = !traffic ? "404 Not Found" : allowed ? "200 OK" : "401 Unauthorized";
        m_state.appendLine(QString::fromLatin1(standin::trafficLog), QString::fromLatin1(status.left(3)));
        if (!traffic || !allowed) {
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { sendRates(socket); });
        timer->start(1000);
        sendRates(socket);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static void sendRates(QTcpSocket* socket) {
        const QStringList rates = currentRates();
        const QByteArray line =
            QStringLiteral("{\"up\":%1,\"down\":%2}\n").arg(rates.value(0), rates.value(1)).toUtf8();
        socket->write(QByteArray::number(line.size(), 16) + "\r\n" + line + "\r\n");
    }

    QString m_secret;
    StandinState m_state;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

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
    state.write(registration, imageName.toUtf8());
    print(stdout, env(standin::stdoutVar));
    print(stderr, env(standin::stderrVar));
    const Document document = readDocument(configPath);

    QTcpServer mixed;
    TrafficServer control(document.secret, state);
    QObject::connect(&mixed, &QTcpServer::newConnection, &mixed, [&mixed] {
        while (QTcpSocket* socket = mixed.nextPendingConnection())
            socket->deleteLater();
    });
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
        state.write(registration, imageName.toUtf8() + '\n' + QByteArray::number(mixed.serverPort()));
    };
    QTimer::singleShot(env(standin::delayVar, QStringLiteral("0")).toInt(), &app, openPorts);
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
