#include "silent_service.h"

SilentService::SilentService(Silence silence) {
    if (silence == Silence::NeverConnects)
        m_server.setListenBacklogSize(0);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return;
    if (silence == Silence::NeverAnswers) {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Read and forget, so the client's request is sent in full.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                m_taken.append(std::shared_ptr<QTcpSocket>(socket, [](QTcpSocket* s) { s->deleteLater(); }));
            }
        });
        m_valid = true;
        return;
    }
    // One connection fills a queue of length zero; nothing is ever accepted from it.
    m_server.pauseAccepting();
    m_queueFiller.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    m_valid = m_queueFiller.waitForConnected(2000);
}

QString SilentService::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}
