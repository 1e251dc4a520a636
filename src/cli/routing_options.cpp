#include "cli/routing_options.h"

#include <QUrl>

namespace cli {

QStringList RoutingOptions::valueOptions() {
    return {QStringLiteral("endpoint"), QStringLiteral("mode"), QStringLiteral("domain"),
            QStringLiteral("preset"), QStringLiteral("service-url")};
}

std::optional<RoutingOptions> RoutingOptions::read(const Arguments& arguments, QString& usageMessage) {
    RoutingOptions options;
    const QString modeName = arguments.has(QStringLiteral("mode")) ? arguments.value(QStringLiteral("mode"))
                                                                   : proxyModeName(ProxyMode::whitelist);
    if (modeName != proxyModeName(ProxyMode::whitelist) && modeName != proxyModeName(ProxyMode::blacklist)) {
        usageMessage = QStringLiteral("--mode must be whitelist or blacklist");
        return std::nullopt;
    }
    options.mode =
        modeName == proxyModeName(ProxyMode::blacklist) ? ProxyMode::blacklist : ProxyMode::whitelist;

    const QString serviceUrl = arguments.has(QStringLiteral("service-url"))
                                   ? arguments.value(QStringLiteral("service-url"))
                                   : QStringLiteral(KIV_SERVICE_URL);
    options.serviceHost = QUrl(serviceUrl).host();
    if (options.serviceHost.isEmpty()) {
        usageMessage = QStringLiteral("--service-url has no host: %1").arg(serviceUrl);
        return std::nullopt;
    }
    if (arguments.has(QStringLiteral("endpoint")))
        options.endpointId = arguments.value(QStringLiteral("endpoint"));
    options.domains = arguments.values(QStringLiteral("domain"));
    options.presets = OrderedStringSet::fromList(arguments.values(QStringLiteral("preset")));
    return options;
}

} // namespace cli
