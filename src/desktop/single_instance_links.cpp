/*
 * Finds out by connecting to a local socket whether another instance runs: if one answers, the
 * link goes to it and claim() returns null, otherwise the new object listens there itself. Each
 * message is one line, either the exit word or an encoded link, which acceptConnection() turns
 * into requestExit() or linkArrived(). askRunningToExit() takes the closing of its connection as
 * the sign that the other process has ended, so accepted sockets have to survive release().
 */
#include "desktop/single_instance_links.h"

#include "desktop/desktop_log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSaveFile>

#include <array>
#include <utility>

namespace {
constexpr int connectLimitMs = 500;
constexpr qint64 longestLink = 4096;
// Not a URL of the kiv scheme, so it cannot be mistaken for a link.
constexpr char exitRequest[] = "exit";
constexpr char tokenFile[] = "instance-token";
} // namespace

std::unique_ptr<SingleInstanceLinks> SingleInstanceLinks::claim(const QString& socketName,
                                                                std::optional<QUrl> link) {
    QLocalSocket running;
    running.connectToServer(socketName);
    if (running.waitForConnected(connectLimitMs)) {
        if (link) {
            // The encoded form holds no raw line break, so the newline can mark the link's end.
            running.write(link->toEncoded() + '\n');
            running.waitForBytesWritten(connectLimitMs);
        }
        running.disconnectFromServer();
        return nullptr;
    }
    // Nobody answers: a socket left by a crashed run is stale.
    QLocalServer::removeServer(socketName);
    auto server = std::make_unique<QLocalServer>();
    // Has to be set before listen() to take effect.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketName)) {
        qCWarning(lcDesktop).noquote()
            << "links from later starts cannot be received:" << server->errorString();
        server.reset(); // links then reach only this start
    }
    return std::unique_ptr<SingleInstanceLinks>(new SingleInstanceLinks(link, std::move(server)));
}

bool SingleInstanceLinks::askRunningToExit(const QString& socketName, std::chrono::milliseconds limit) {
    QLocalSocket running;
    running.connectToServer(socketName);
    if (!running.waitForConnected(connectLimitMs))
        return false;
    running.write(QByteArray(exitRequest) + '\n');
    running.waitForBytesWritten(connectLimitMs);
    // The running client keeps this connection until its process ends.
    const QDeadlineTimer deadline(limit);
    // The time left may reach 0 after the check, and a negative wait would have no end, so each
    // wait is at least 1 ms. Running out of time still returns true: an instance did answer.
    while (running.state() != QLocalSocket::UnconnectedState && !deadline.hasExpired())
        running.waitForDisconnected(int(std::max<qint64>(1, deadline.remainingTime())));
    return true;
}

SingleInstanceLinks::SingleInstanceLinks(std::optional<QUrl> startLink, std::unique_ptr<QLocalServer> server)
    : m_startLink(std::move(startLink)), m_server(std::move(server)) {
    if (m_server)
        connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstanceLinks::acceptConnection);
}

QCoro::Task<std::optional<QUrl>> SingleInstanceLinks::initialLink() {
    // QCoro moves from a non-const lvalue it returns; the link stays for a later call.
    co_return std::as_const(m_startLink);
}

// Frees the name for a later start, while connections already accepted stay open.
void SingleInstanceLinks::release() {
    m_server.reset();
}

void SingleInstanceLinks::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Owned by this object, not the server: an exit request's connection must outlive release().
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One signal may bring several lines or only part of one; a part stays buffered until
            // its newline arrives.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(longestLink).trimmed();
                if (line == exitRequest) {
                    qCInfo(lcDesktop) << "another start asks this one to exit";
                    requestExit();
                    continue;
                }
                const QUrl link = QUrl::fromEncoded(line);
                if (link.isValid() && link.scheme().compare(QLatin1String("kiv"), Qt::CaseInsensitive) == 0) {
                    qCInfo(lcDesktop) << "another start handed over a link";
                    Q_EMIT linkArrived(link);
                } else {
                    qCInfo(lcDesktop) << "another start handed over a line that is not a link; ignored";
                }
            }
            // Complete lines are consumed by now, so what remains is one unfinished line; the
            // bound keeps it from growing without end.
            if (socket->bytesAvailable() > longestLink)
                socket->abort(); // no line in sight: not one of ours
        });
    }
}

QString userSecretToken(const QString& folder) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(tokenFile);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray token = existing.read(64).trimmed();
        // Four 32-bit words are 16 bytes, so a token has 32 hex digits; a file holding another
        // length is replaced by a new token.
        if (token.size() == 32)
            return QString::fromLatin1(token);
    }
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray token = QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex();
    QDir().mkpath(folder);
    // The old file is replaced only by commit(), so a failed write leaves it as it was. The
    // permissions are narrowed before the token is written.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(token) == token.size() && file.commit();
    return written ? QString::fromLatin1(token) : QString();
}

// On Windows, C:/Kiv/kiv.exe gives "C:\Kiv\kiv.exe" -- "%1". The quotes keep a path with spaces
// whole, and the system puts the link in place of %1.
QString kivSchemeCommand(const QString& programPath) {
    return QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QStringLiteral("\" -- \"%1\"");
}
