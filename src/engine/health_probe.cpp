/*
 * Asks the engine's control API to run its delay test and turns the reply into one yes or no. A
 * single GET carries the probe address and the time limit as query items, and the coroutine waits
 * for the reply a little longer than that limit. Refusals, timeouts and unreadable answers are
 * logged and come back as false.
 */
#include "engine/health_probe.h"

#include "engine/engine_log.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <memory>

QCoro::Task<bool> HealthProbe::run(QString controlSecret) const {
    QUrl url = controlBase;
    url.setPath(QStringLiteral("/proxies/proxy/delay"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("timeout"), QString::number(limit.count()));
    // Encoded beforehand, so an & in the probe address stays part of this value and does not start
    // another query item.
    query.addQueryItem(QStringLiteral("url"), QString::fromLatin1(QUrl::toPercentEncoding(probeUrl)));
    url.setQuery(query);
    QNetworkRequest request(url);
    if (!controlSecret.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + controlSecret.toUtf8());
    // The engine answers once its own test has ended; a little beyond its limit, the engine itself hangs.
    const std::chrono::milliseconds answerLimit = limit + std::chrono::milliseconds(2000);
    request.setTransferTimeout(int(answerLimit.count()));

    QNetworkAccessManager client;
    client.setProxy(QNetworkProxy::NoProxy);
    const std::unique_ptr<QNetworkReply> reply(client.get(request));
    // A reply that has already finished will not signal again, so waiting for it would use up the
    // whole limit.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished, answerLimit);
    if (!reply->isFinished()) {
        reply->abort();
        qCInfo(lcEngine) << "health probe: no answer from the engine";
        co_return false;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject answer = QJsonDocument::fromJson(reply->read(4096)).object();
    // A body that is not a JSON object parses to an empty one, which has no delay and so counts as
    // unhealthy.
    const bool healthy = status == 200 && answer.value(QLatin1String("delay")).isDouble();
    if (!healthy)
        qCInfo(lcEngine).noquote() << QStringLiteral("health probe failed: HTTP %1 %2")
                                          .arg(status)
                                          .arg(answer.value(QLatin1String("message")).toString().left(200));
    co_return healthy;
}
