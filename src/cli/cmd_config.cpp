/*
 * Prints the sing-box configuration for a profile file. Options are read first, so bad usage ends
 * the command before the profile is opened. Then the profile gives the endpoint, and both feed the
 * builder together with the routing options. The finished document goes to standard output.
 */
#include "cli/command.h"
#include "cli/profile_json.h"
#include "cli/routing_options.h"
#include "engine/singbox_config.h"

#include <cstdio>

namespace cli::config {

const char* const name = "config";

int run(const QStringList& args) {
    const cli::Arguments arguments(args,
                                   cli::RoutingOptions::valueOptions() +
                                       QStringList{QStringLiteral("profile"), QStringLiteral("secret")},
                                   {"tun-dns-mode"});
    const std::optional<cli::RoutingOptions> routing =
        cli::RoutingOptions::readForProfileCommand(name, arguments);
    if (!routing)
        return cli::BadUsage;

    // Reading, choosing the endpoint and building all come before the first write, so an exception
    // from them ends as BadInput with no partial document on standard output.
    try {
        const KivProfile profile = cli::readProfileFile(arguments.value(QStringLiteral("profile")));
        const KivEndpoint endpoint = profile.endpointById(routing->endpointId, false);
        const QByteArray document = SingboxConfigBuilder::serialize(
            SingboxConfigBuilder::build(routing->domains, endpoint, routing->mode, routing->presets,
                                        arguments.has(QStringLiteral("tun-dns-mode")), routing->serviceHost,
                                        arguments.value(QStringLiteral("secret"))));
        // Written by byte count, so the output is exactly the serialized document, with no line
        // end added.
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

} // namespace cli::config
