#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>

// One scripted answer of the test service.
struct ScriptedAnswer {
    int status = 200;
    QByteArray contentType = "application/json"; // empty: no Content-Type header at all
    QByteArray body;                             // sent as it is
    std::chrono::milliseconds headDelay{0};      // answer only after this long
    // Above zero: a never-ending stream (no length) that repeats the body at this period until the client
    // goes away, like the engine's traffic stream.
    std::chrono::milliseconds streamEvery{0};
    // Not empty: a request without "Authorization: Bearer <bearer>" gets 401 with an empty body instead.
    QByteArray bearer;
    // Not empty: a request whose JSON body carries another "code" gets 404 with a message instead, as a
    // key the service does not know.
    QByteArray code;
};

struct RecordedRequest {
    QByteArray method; // "POST", "GET", ...
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers; // as received, in order
    QByteArray body;
    std::chrono::steady_clock::time_point receivedAt;
    quint16 peerPort = 0; // the client's end of the connection: tells connections apart

    // The first header of that name (any letter case); empty when there is none.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// An HTTP service on 127.0.0.1 with an ephemeral port that answers from a script and records every
// request. Stands in for the Kiv service and for the engine's control API in tests.
class TestService : public QObject {
    Q_OBJECT
public:
    // Listens on the port given, by default an ephemeral one. Throws std::runtime_error when it cannot.
    explicit TestService(quint16 port = 0, QObject* parent = nullptr);

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // The answers to requests for path, given in turn; the last one repeats. A path without a script is
    // answered 404 with an empty body.
    void script(const QString& path, const QList<ScriptedAnswer>& answers);
    void script(const QString& path, const ScriptedAnswer& answer) { script(path, QList{answer}); }

    // Recorded requests, oldest first; with a path, only those for it.
    QList<RecordedRequest> requests(const QString& path = {}) const;

Q_SIGNALS:
    void recorded(const RecordedRequest& request);

private:
    ScriptedAnswer nextAnswer(const QString& path);

    QHttpServer m_server;
    quint16 m_port = 0;
    QMap<QString, QList<ScriptedAnswer>> m_scripts;
    QMap<QString, qsizetype> m_served;
    QList<RecordedRequest> m_requests;
};
