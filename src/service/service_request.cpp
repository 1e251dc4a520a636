/*
 * Prepares the pieces of a service request: the normalised key, the POST request and the body
 * bytes.
 */
#include "service/service_request.h"

#include <QUrl>

QString requestCode(const QString& code) {
    return code.trimmed().toUpper();
}

QNetworkRequest jsonPostRequest(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("content-type", "application/json");
    return request;
}

// Writes compact text; invalid UTF-8 in a string becomes the replacement character, where the
// default handler would throw.
QByteArray jsonBody(const nlohmann::ordered_json& body) {
    return QByteArray::fromStdString(
        body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
