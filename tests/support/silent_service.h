#pragma once

#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A service on 127.0.0.1 that never answers, as a black-holed network looks to the client.
class SilentService {
public:
    enum class Silence {
        // Connections never complete: the listen queue is full and nothing is accepted, so the system
        // drops every further connection request, as a black hole drops the packets.
        NeverConnects,
        // Connections complete and the request is read, but no byte ever comes back.
        NeverAnswers,
    };

    explicit SilentService(Silence silence);

    bool isValid() const { return m_valid; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // Connections taken so far (neverAnswers).
    int connections() const { return int(m_taken.size()); }

private:
    QTcpServer m_server;
    QTcpSocket m_queueFiller;
    QList<std::shared_ptr<QTcpSocket>> m_taken;
    bool m_valid = false;
};
