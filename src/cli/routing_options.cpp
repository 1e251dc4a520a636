/*
 * Turns the routing flags of a profile command into a RoutingOptions value. The public entry point
 * checks the arguments as a whole, then read() fills in defaults and checks the mode and the
 * service URL. Both report trouble through one message, printed once with the command's usage
 * before nullopt is returned. Endpoint, domains and presets are not compared with the profile
 * here.
 */
#include "cli/routing_options.h"

#include <QUrl>

namespace cli {

QStringList RoutingOptions::valueOptions() {
    return {QStringLiteral("endpoint"), QStringLiteral("mode"), QStringLiteral("domain"),
            QStringLiteral("preset"), QStringLiteral("service-url")};
}

std::optional<RoutingOptions> RoutingOptions::readForProfileCommand(const char* command,
                                                                    const Arguments& arguments) {
    QString usageMessage;
    // The first problem found is the one reported, so a parse error hides an absent --profile.
    if (!arguments.ok())
        usageMessage = arguments.error();
    else if (!arguments.positional().isEmpty())
        usageMessage = QStringLiteral("unexpected argument %1").arg(arguments.positional().first());
    else if (!arguments.has(QStringLiteral("profile")))
        usageMessage = QStringLiteral("--profile is required");
    std::optional<RoutingOptions> options;
    // An empty message means the checks above passed. Where read() returns nullopt it has set the
    // message first.
    if (usageMessage.isEmpty())
        options = read(arguments, usageMessage);
    if (!options)
        usageError(command, usageMessage);
    return options;
}

std::optional<RoutingOptions> RoutingOptions::read(const Arguments& arguments, QString& usageMessage) {
    RoutingOptions options;
    const QString modeName = arguments.has(QStringLiteral("mode")) ? arguments.value(QStringLiteral("mode"))
                                                                   : proxyModeName(ProxyMode::Whitelist);
    if (modeName != proxyModeName(ProxyMode::Whitelist) && modeName != proxyModeName(ProxyMode::Blacklist)) {
        usageMessage = QStringLiteral("--mode must be whitelist or blacklist");
        return std::nullopt;
    }
    options.mode =
        modeName == proxyModeName(ProxyMode::Blacklist) ? ProxyMode::Blacklist : ProxyMode::Whitelist;

    const QString serviceUrl = arguments.has(QStringLiteral("service-url"))
                                   ? arguments.value(QStringLiteral("service-url"))
                                   : QStringLiteral(KIV_SERVICE_URL);
    // Scheme, port and path are dropped. A bare name without a scheme parses as a path, so its
    // host is empty and it is refused below.
    options.serviceHost = QUrl(serviceUrl).host();
    if (options.serviceHost.isEmpty()) {
        usageMessage = QStringLiteral("--service-url has no host: %1").arg(serviceUrl);
        return std::nullopt;
    }
    // Left unset without the option, so a caller can tell no choice from a given ID.
    if (arguments.has(QStringLiteral("endpoint")))
        options.endpointId = arguments.value(QStringLiteral("endpoint"));
    options.domains = arguments.values(QStringLiteral("domain"));
    // Repeats collapse onto their first position: a, b, a becomes a, b.
    options.presets = OrderedStringSet::fromList(arguments.values(QStringLiteral("preset")));
    return options;
}

} // namespace cli
