/*
 * Sends the service's JSON requests and turns each answer into a profile or key details. Both
 * public calls build a body and hand it to _post, which waits for the reply, decodes the bytes by
 * their charset, parses the text and only then judges the HTTP status. What goes wrong on the way
 * leaves as an exception: a ServiceFailure carries a message for a status of 400 and above, a
 * runtime_error covers no HTTP answer, undecodable text or an unexpected JSON shape.
 */
#include "api/kiv_api.h"

#include "api/reply_wait.h"
#include "api/service_request.h"
#include "core/failure.h"
#include "core/json_text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>

namespace {

using Json = nlohmann::ordered_json;

// A JSON null counts as missing; contains comes first because at throws for an absent key.
bool presentNotNull(const Json& object, const char* key) {
    return object.contains(key) && !object.at(key).is_null();
}

// The charset parameter of a Content-Type value, or empty.
QByteArray charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type, so parameters start at 1. For text/plain; Charset="windows-1251"
    // the name matches in any letter case and the result is windows-1251 without its quotes.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        // The size check keeps a lone quote, which both starts and ends the value, from counting
        // as a quoted pair.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// The body as text: by its charset; application/json without one is UTF-8, anything else without one
// (and no Content-Type at all) is Latin-1.
QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty()) {
        const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
        charset = mediaType == "application/json" ? "UTF-8" : "ISO-8859-1";
    }
    QStringDecoder decoder(charset.constData());
    // An unknown charset name makes the decoder invalid instead of failing at construction, so it
    // must be checked before use.
    if (!decoder.isValid())
        throw std::runtime_error("The service answered in an unsupported charset: " + charset.toStdString());
    QString text = decoder.decode(body);
    // Malformed bytes become replacement characters while decoding; the error flag, meaningful
    // only after decode, keeps such text from being parsed.
    if (decoder.hasError())
        throw std::runtime_error("The service's answer is not valid " + charset.toStdString() + " text");
    return text;
}

// Turns the library's parse error into a runtime_error, so callers meet one type for an unreadable
// answer.
Json parseBody(const QString& text) {
    try {
        return Json::parse(text.toStdString());
    } catch (const Json::parse_error& error) {
        throw std::runtime_error(std::string("The service's answer is not JSON: ") + error.what());
    }
}

// Status 400 and above: the service's own message when the body carries one, else "HTTP <status>".
QString failureMessage(const Json& body, int status) {
    // statusMessage wins over message. A body of [] or {} with status 503 gives "HTTP 503".
    if (body.is_object()) {
        if (presentNotNull(body, "statusMessage"))
            return jsonScalarText(body.at("statusMessage"));
        if (presentNotNull(body, "message"))
            return jsonScalarText(body.at("message"));
    }
    return QStringLiteral("HTTP %1").arg(status);
}

} // namespace

// The parameters are taken by value because the coroutine is suspended while it waits, and
// references to a caller's temporaries could dangle by then.
QCoro::Task<Json> KivApi::_post(QString path, Json body) const {
    const QString url = baseUrl + path;
    // A manager per call: its connection is not shared with any other call and closes with it.
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(jsonPostRequest(url), jsonBody(body));
    const auto finished = [reply] { return reply->isFinished(); };
    co_await waitForReply(reply, finished);

    // Without a status no HTTP answer arrived, so the network error is the only explanation there
    // is. With one, the reply's own error is not consulted: Qt also reports an error for a 404,
    // whose body may hold a better message.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    const Json answer = parseBody(decodeBody(reply->readAll(), reply->rawHeader("Content-Type")));
    if (status.toInt() >= 400)
        throw ServiceFailure(failureMessage(answer, status.toInt()));
    // Callers look up keys directly, so an array or a bare value is refused here, with its JSON
    // type in the message.
    if (!answer.is_object())
        throw std::runtime_error(QStringLiteral("The service's answer to %1 is not a JSON object but %2")
                                     .arg(path, QString::fromUtf8(answer.type_name()))
                                     .toStdString());
    co_return answer;
}

QCoro::Task<KivProfile> KivApi::fetchProfile(QString code, QString deviceId) const {
    Json body;
    body["code"] = requestCode(code).toStdString();
    body["deviceId"] = deviceId.toStdString();
    body["deviceName"] = kDeviceName.toStdString();
    const QString path = QStringLiteral("/api/profile");
    const Json answer = co_await _post(path, std::move(body));
    co_return KivProfile::fromJson(answer);
}

QCoro::Task<KeyInfo> KivApi::lookupKey(QString code) const {
    Json body;
    body["code"] = requestCode(code).toStdString();
    const QString path = QStringLiteral("/api/key-info");
    const Json answer = co_await _post(path, std::move(body));

    KeyInfo info;
    // When the answer names no code, the one the caller passed is used; either way it ends up in
    // upper case.
    info.code = (presentNotNull(answer, "code") ? jsonScalarText(answer.at("code")) : code).toUpper();
    // A missing or null label leaves info.label as it was constructed, while a number or an object
    // is an error rather than text to show.
    if (presentNotNull(answer, "label")) {
        if (!answer.at("label").is_string())
            throw std::runtime_error(QStringLiteral("The key's \"label\" is not a string but %1")
                                         .arg(QString::fromUtf8(answer.at("label").type_name()))
                                         .toStdString());
        info.label = jsonScalarText(answer.at("label"));
    }
    info.status = presentNotNull(answer, "status") ? jsonScalarText(answer.at("status")) : QString();
    co_return info;
}
