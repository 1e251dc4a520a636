#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

// What every request to the service has in common.

// The device name the client reports itself as.
inline const QString kDeviceName = QStringLiteral("windows-desktop");

// The key as it is sent: without surrounding white space, upper case.
QString requestCode(const QString& code);

// A POST of a JSON body to url. The only header the client sets is "content-type: application/json",
// set raw so that no charset parameter is added.
QNetworkRequest jsonPostRequest(const QString& url);

// The body as UTF-8 JSON text, keys in the object's order.
QByteArray jsonBody(const nlohmann::ordered_json& body);
