/*
 * Chooses the service's base URL from the environment or the build setting and passes either one
 * through the same checks. The checks run in sequence and the first that fails throws through
 * refuse(), so each later step can rely on the earlier ones. Nothing is cached: serviceHost()
 * repeats the choice and the checks on every call.
 */
#include "service/service_url.h"

#include <QHostAddress>
#include <QUrl>

namespace {

const QString kVariable = QStringLiteral("KIV_SERVICE_URL");

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

[[noreturn]] void refuse(const QString& url, const QString& reason) {
    throw ServiceUrlError(QStringLiteral("%1=%2 is refused: %3").arg(kVariable, url, reason).toStdString());
}

QString checkedServiceUrl(const QString& url) {
    // Strict mode rejects malformed text that the default tolerant mode would try to repair.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        refuse(url, QStringLiteral("not a valid URL (%1)").arg(parsed.errorString()));
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        refuse(url, QStringLiteral("the scheme must be https"));
    if (parsed.host().isEmpty())
        refuse(url, QStringLiteral("the URL has no host"));
    if (scheme == QLatin1String("http") && !isLoopbackHost(parsed.host()))
        refuse(url,
               QStringLiteral("plain http is allowed only for localhost, 127.0.0.0/8 or ::1; use https"));
    if (parsed.hasQuery() || parsed.hasFragment())
        refuse(url,
               QStringLiteral("request paths are appended to it, so it may not carry a query or fragment"));
    QString text = parsed.toString();
    // Request paths are appended later, so all trailing slashes go: a path of /api// becomes /api.
    // The host is known not to be empty, so the loop stops there at the latest.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

QString serviceBaseUrl(const QProcessEnvironment& environment) {
    const QString fromEnvironment = environment.value(kVariable);
    return checkedServiceUrl(fromEnvironment.isEmpty() ? QStringLiteral(KIV_SERVICE_URL) : fromEnvironment);
}

QString serviceHost(const QProcessEnvironment& environment) {
    return QUrl(serviceBaseUrl(environment)).host();
}
