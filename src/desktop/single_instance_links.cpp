#include "desktop/single_instance_links.h"

#include <QLocalSocket>

namespace {
constexpr int connectLimitMs = 500;
constexpr qint64 longestLink = 4096;
} // namespace

std::optional<QUrl> SingleInstanceLinks::linkInArguments(const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (argument.startsWith(QLatin1String("kiv:"), Qt::CaseInsensitive))
            return QUrl(argument);
    return std::nullopt;
}

std::unique_ptr<SingleInstanceLinks> SingleInstanceLinks::claim(const QString& socketName,
                                                                const QStringList& arguments) {
    const std::optional<QUrl> link = linkInArguments(arguments);
    QLocalSocket running;
    running.connectToServer(socketName);
    if (running.waitForConnected(connectLimitMs)) {
        if (link) {
            running.write(link->toEncoded() + '\n');
            running.waitForBytesWritten(connectLimitMs);
        }
        running.disconnectFromServer();
        return nullptr;
    }
    // Nobody answers: a socket left by a crashed run is stale.
    QLocalServer::removeServer(socketName);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketName))
        server.reset(); // links then reach only this start
    return std::unique_ptr<SingleInstanceLinks>(new SingleInstanceLinks(link, std::move(server)));
}

SingleInstanceLinks::SingleInstanceLinks(std::optional<QUrl> startLink, std::unique_ptr<QLocalServer> server)
    : m_startLink(std::move(startLink)), m_server(std::move(server)) {
    if (m_server)
        connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstanceLinks::acceptConnection);
}

QCoro::Task<std::optional<QUrl>> SingleInstanceLinks::initialLink() {
    co_return m_startLink;
}

void SingleInstanceLinks::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QUrl link = QUrl::fromEncoded(socket->readLine(longestLink).trimmed());
                if (link.isValid() && link.scheme().compare(QLatin1String("kiv"), Qt::CaseInsensitive) == 0)
                    Q_EMIT linkArrived(link);
            }
            if (socket->bytesAvailable() > longestLink)
                socket->abort(); // no line in sight: not one of ours
        });
    }
}
