#include "cli/command.h"
#include "cli/profile_json.h"
#include "vpn/singbox_config.h"

#include <QUrl>

#include <cstdio>

namespace {

const char* const name = "config";

int run(const QStringList& args) {
    const cli::Arguments arguments(
        args, {"profile", "endpoint", "mode", "domain", "preset", "service-url", "secret"}, {"tun-dns-mode"});
    if (!arguments.ok())
        return cli::usageError(name, arguments.error());
    if (!arguments.positional().isEmpty())
        return cli::usageError(name,
                               QStringLiteral("unexpected argument %1").arg(arguments.positional().first()));
    if (!arguments.has(QStringLiteral("profile")))
        return cli::usageError(name, QStringLiteral("--profile is required"));

    const QString modeName = arguments.has(QStringLiteral("mode")) ? arguments.value(QStringLiteral("mode"))
                                                                   : proxyModeName(ProxyMode::whitelist);
    if (modeName != proxyModeName(ProxyMode::whitelist) && modeName != proxyModeName(ProxyMode::blacklist))
        return cli::usageError(name, QStringLiteral("--mode must be whitelist or blacklist"));
    const ProxyMode mode =
        modeName == proxyModeName(ProxyMode::blacklist) ? ProxyMode::blacklist : ProxyMode::whitelist;

    const QString serviceUrl = arguments.has(QStringLiteral("service-url"))
                                   ? arguments.value(QStringLiteral("service-url"))
                                   : QStringLiteral(KIV_SERVICE_URL);
    const QString serviceHost = QUrl(serviceUrl).host();
    if (serviceHost.isEmpty())
        return cli::usageError(name, QStringLiteral("--service-url has no host: %1").arg(serviceUrl));

    std::optional<QString> endpointId;
    if (arguments.has(QStringLiteral("endpoint")))
        endpointId = arguments.value(QStringLiteral("endpoint"));

    try {
        const KivProfile profile = cli::readProfileFile(arguments.value(QStringLiteral("profile")));
        const KivEndpoint endpoint = profile.endpointById(endpointId, false);
        const QByteArray document = SingboxConfigBuilder::serialize(SingboxConfigBuilder::build(
            arguments.values(QStringLiteral("domain")), endpoint, mode,
            OrderedStringSet::fromList(arguments.values(QStringLiteral("preset"))),
            arguments.has(QStringLiteral("tun-dns-mode")), serviceHost,
            arguments.value(QStringLiteral("secret"))));
        std::fwrite(document.constData(), 1, std::size_t(document.size()), stdout);
        std::fflush(stdout);
        return cli::Success;
    } catch (const std::exception& error) {
        return cli::fail(cli::BadInput, QString::fromUtf8(error.what()));
    }
}

const cli::CommandRegistration registration{
    {name,
     "--profile FILE [--endpoint ID] [--mode whitelist|blacklist] [--domain D]... [--preset P]... "
     "[--tun-dns-mode] [--service-url URL] [--secret S]",
     &run}};

} // namespace
