/*
 * Sends JSON POST requests to the service and turns the answers into typed values. Both public
 * calls build a body and hand it to post, which waits for the reply under its limits and sorts the
 * outcome in a fixed order: broken limit, no HTTP status, error status, wrong shape. What passes
 * all four is a JSON object, so the callers look up fields without checking the type again.
 * Failures reach the caller as exceptions through the awaited task.
 */
#include "service/kiv_api.h"

#include "service/reply_limits.h"
#include "service/reply_wait.h"
#include "service/service_answer.h"
#include "service/service_log.h"
#include "service/service_request.h"
#include "core/failure.h"
#include "core/json_text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

using Json = nlohmann::ordered_json;

bool presentNotNull(const Json& object, const char* key) {
    return object.contains(key) && !object.at(key).is_null();
}

// Status 400 and above: the service's own message when the body is JSON that carries one, else
// "HTTP <status>". A body that cannot be read (a proxy's error page, nothing at all) never hides the status.
QString failureMessage(const QByteArray& bytes, const QByteArray& contentType, int status) {
    Json body;
    try {
        body = readServiceAnswer(bytes, contentType);
    } catch (const std::runtime_error&) {
        return QStringLiteral("HTTP %1").arg(status);
    }
    if (body.is_object()) {
        // A null statusMessage falls through: {"statusMessage": null, "message": "Expired"} gives
        // "Expired".
        if (presentNotNull(body, "statusMessage"))
            return jsonScalarText(body.at("statusMessage"));
        if (presentNotNull(body, "message"))
            return jsonScalarText(body.at("message"));
    }
    return QStringLiteral("HTTP %1").arg(status);
}

} // namespace

QCoro::Task<Json> KivApi::post(QString path, Json body) const {
    const QString url = baseUrl + path;
    // A manager per call: its connection is not shared with any other call and closes with it.
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(jsonPostRequest(url), jsonBody(body));
    // Owned by the reply, which the local manager owns in turn, so nothing here deletes it.
    const ReplyLimits* const limits = new ReplyLimits(reply, m_limits);
    const auto finished = [reply] { return reply->isFinished(); };
    co_await waitForReply(reply, finished);

    // The outcome only: the request carries the key and the answer the server credentials.
    if (!limits->breach().isEmpty()) {
        // Looked at before the status, because a call aborted halfway through its answer may
        // already have a valid status.
        qCInfo(lcService).noquote() << "POST" << path << "failed:" << limits->breach();
        throw std::runtime_error(limits->breach().toStdString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, for instance after a refused connection, so Qt's
    // own error text is all there is to tell.
    if (!status.isValid()) {
        qCInfo(lcService).noquote() << "POST" << path << "failed:" << reply->errorString();
        throw std::runtime_error(reply->errorString().toStdString());
    }
    qCInfo(lcService).noquote() << "POST" << path << "answered HTTP" << status.toInt();
    const QByteArray bytes = reply->readAll();
    const QByteArray contentType = reply->rawHeader("Content-Type");
    // Comes before the strict parsing below, so that a 502 with an HTML page is reported as "HTTP
    // 502" and not as malformed JSON.
    if (status.toInt() >= 400)
        throw ServiceFailure(failureMessage(bytes, contentType, status.toInt()));
    Json answer = readServiceAnswer(bytes, contentType);
    if (!answer.is_object()) {
        qCInfo(lcService).noquote() << "POST" << path << "answer is not a JSON object";
        throw std::runtime_error(QStringLiteral("The service's answer to %1 is not a JSON object but %2")
                                     .arg(path, QString::fromUtf8(answer.type_name()))
                                     .toStdString());
    }
    co_return answer;
}

QCoro::Task<KivProfile> KivApi::fetchProfile(QString code, QString deviceId) const {
    Json body;
    body["code"] = requestCode(code).toStdString();
    body["deviceId"] = deviceId.toStdString();
    body["deviceName"] = kDeviceName.toStdString();
    const QString path = QStringLiteral("/api/profile");
    const Json answer = co_await post(path, std::move(body));
    co_return KivProfile::fromJson(answer);
}

// The code is taken by value because it is read again after the wait, when the caller's string may
// be gone.
QCoro::Task<KeyInfo> KivApi::lookupKey(QString code) const {
    Json body;
    body["code"] = requestCode(code).toStdString();
    const QString path = QStringLiteral("/api/key-info");
    const Json answer = co_await post(path, std::move(body));

    KeyInfo info;
    // The service's own spelling of the code wins; without one the caller's text is used, so
    // "ab12" becomes "AB12".
    info.code = (presentNotNull(answer, "code") ? jsonScalarText(answer.at("code")) : code).toUpper();
    if (presentNotNull(answer, "label")) {
        // A missing or null label leaves the optional unset, while one of another type fails the
        // whole lookup.
        if (!answer.at("label").is_string())
            throw std::runtime_error(QStringLiteral("The key's \"label\" is not a string but %1")
                                         .arg(QString::fromUtf8(answer.at("label").type_name()))
                                         .toStdString());
        info.label = jsonScalarText(answer.at("label"));
    }
    info.status = presentNotNull(answer, "status") ? jsonScalarText(answer.at("status")) : QString();
    co_return info;
}
