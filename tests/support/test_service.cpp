/*
 * Serves scripted HTTP answers and records what was asked. No routes are registered, so each
 * request reaches the missing handler, which records it, announces it, takes the next answer for
 * its path and swaps that for a refusal when the bearer or code does not match. The answer is
 * written on the socket as raw HTTP text, which allows a missing Content-Type, a delayed head or a
 * body without a length.
 */
#include "test_service.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    const char* key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    // A POST has the enumerator name "Post", which becomes "POST"; a value without a name gives
    // null and becomes "UNKNOWN".
    return QByteArray(key ? key : "Unknown").toUpper();
}

// An answer of just a status: no Content-Type, an empty body.
ScriptedAnswer bareStatus(int status) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.contentType.clear();
    return answer;
}

ScriptedAnswer unknownKey() {
    ScriptedAnswer answer;
    answer.status = 404;
    answer.body = R"({"message": "Ключ не найден"})";
    return answer;
}

// A body that is not JSON, or has no text under "code", gives an empty code, which the handler
// treats like a wrong one.
QByteArray codeOf(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object().value(QLatin1String("code")).toString().toUtf8();
}

QByteArray responseHead(const ScriptedAnswer& answer) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    if (!answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    // A stream has no length to announce, so the client can tell its end only by the connection
    // closing.
    if (answer.streamEvery.count() > 0)
        head += "Connection: close\r\n";
    else
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    return head + "\r\n";
}

// Writes the answer on the socket: at once, or the head and the first chunk followed by a chunk every
// streamEvery for as long as the socket lives.
void send(QTcpSocket* socket, const ScriptedAnswer& answer) {
    socket->write(responseHead(answer) + answer.body);
    if (answer.streamEvery.count() <= 0)
        return;
    // The timer is a child of the socket and goes with it, which ends the stream. The body is
    // copied into the handler because the answer passed in may be gone by the next tick.
    auto* repeat = new QTimer(socket);
    QObject::connect(repeat, &QTimer::timeout, socket, [socket, body = answer.body] { socket->write(body); });
    repeat->start(answer.streamEvery);
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TestService::TestService(quint16 port, QObject* parent) : QObject(parent) {
    m_server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        QPointer<QTcpSocket> socket = responder.socket();
        RecordedRequest record{
            methodName(request.method()),     request.url().path(), request.headers(), request.body(),
            std::chrono::steady_clock::now(), socket->peerPort()};
        // Stored before the signal, so a slot already finds the request in requests(). A directly
        // connected slot also runs before the answer is chosen, and may script the path anew for
        // this very request.
        m_requests.append(record);
        Q_EMIT recorded(record);

        // Takes a turn from the script even when the request is then refused with 401 or 404.
        ScriptedAnswer answer = nextAnswer(record.path);
        if (!answer.bearer.isEmpty() && record.header("Authorization") != "Bearer " + answer.bearer)
            answer = bareStatus(401);
        else if (!answer.code.isEmpty() && codeOf(record.body) != answer.code)
            answer = unknownKey();
        if (answer.headDelay.count() <= 0) {
            send(socket, answer);
            return;
        }
        // With the socket as context, the delayed answer is dropped if the socket is destroyed
        // first.
        QTimer::singleShot(answer.headDelay, socket, [socket, answer] { send(socket, answer); });
    });
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    if (m_port == 0)
        throw std::runtime_error("the test service cannot listen on 127.0.0.1");
}

QString TestService::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void TestService::script(const QString& path, const QList<ScriptedAnswer>& answers) {
    m_scripts[path] = answers;
    // A new script starts at its first answer, however many requests the path has already had.
    m_served[path] = 0;
}

ScriptedAnswer TestService::nextAnswer(const QString& path) {
    const QList<ScriptedAnswer> answers = m_scripts.value(path);
    if (answers.isEmpty())
        return bareStatus(404);
    qsizetype& served = m_served[path];
    // With two answers, the first three requests take indexes 0, 1 and 1. The empty list was
    // handled above, so the last index is at least 0.
    return answers[std::min(served++, answers.size() - 1)];
}

QList<RecordedRequest> TestService::requests(const QString& path) const {
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : m_requests)
        if (path.isEmpty() || request.path == path)
            matching.append(request);
    return matching;
}
