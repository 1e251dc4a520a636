/*
 * Sets both rules on the manager itself, so callers need not repeat them for each request.
 */
#include "service/direct_http_client.h"

#include <QNetworkProxy>

std::unique_ptr<QNetworkAccessManager> directHttpClient(std::chrono::milliseconds connectLimit) {
    auto client = std::make_unique<QNetworkAccessManager>();
    client->setProxy(QNetworkProxy::NoProxy);
    client->setTransferTimeout(static_cast<int>(connectLimit.count()));
    return client;
}
