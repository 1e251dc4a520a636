// kivctl up: brings the tunnel up the way the client does (same files, engine search and tools) and holds
// it until SIGINT or SIGTERM. A headless way to check an installation, or to run Kiv without a desktop.
#include "cli/command.h"
#include "cli/profile_json.h"
#include "cli/routing_options.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "platform/app_paths.h"
#include "platform/event_latch.h"
#include "platform/termination_request.h"
#include "platform/tool_runner.h"
#include "engine/kiv_tunnel.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace cli::up {

const char* const name = "up";

QCoro::Task<> holdTunnel(KivTunnel& tunnel, cli::RoutingOptions routing, KivEndpoint endpoint,
                         int& exitCode) {
    TerminationRequest termination;
    EventLatch ending;
    QObject::connect(&termination, &TerminationRequest::requested, &ending, [&ending] { ending.set(); });
    bool engineEnded = false;
    tunnel.onEngineExit = [&] {
        engineEnded = true;
        ending.set();
    };
    try {
        co_await tunnel.start(routing.domains, endpoint, routing.mode, routing.presets);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failureText(failure).toUtf8().constData());
        exitCode = cli::Negative;
        co_return;
    }
    cli::printLine(QStringLiteral("up"));
    co_await ending.wait();
    tunnel.onEngineExit = nullptr;
    if (engineEnded) {
        std::fprintf(stderr, "sing-box ended by itself:\n%s\n",
                     tunnel.process.recentLog().toUtf8().constData());
        exitCode = cli::Negative;
    }
    // Nothing starts after this stop, so there is no need to let the adapter settle.
    co_await tunnel.stop(false);
}

int run(const QStringList& args) {
    const cli::Arguments arguments(
        args, cli::RoutingOptions::valueOptions() + QStringList{QStringLiteral("profile")}, {});
    const std::optional<cli::RoutingOptions> routing =
        cli::RoutingOptions::readForProfileCommand(name, arguments);
    if (!routing)
        return cli::BadUsage;
    KivEndpoint endpoint;
    try {
        const KivProfile profile = cli::readProfileFile(arguments.value(QStringLiteral("profile")));
        endpoint = profile.endpointById(routing->endpointId, false);
    } catch (const std::exception& error) {
        return cli::fail(cli::BadInput, QString::fromUtf8(error.what()));
    }

    const AppPaths paths = AppPaths::system();
    ProcessToolRunner tools(paths.environment);
    KivTunnel tunnel(paths, tools, routing->serviceHost);
    int exitCode = cli::Success;
    auto session = [&]() -> QCoro::Task<> {
        try {
            co_await holdTunnel(tunnel, *routing, endpoint, exitCode);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s\n", failureText(failure).toUtf8().constData());
            exitCode = cli::Negative;
        }
        QCoreApplication::exit(0);
    };
    // Started from the running loop, so even a session that ends at once finds a loop to end.
    QTimer::singleShot(0, [&] { spawn(session(), QStringLiteral("kivctl up")); });
    QCoreApplication::exec();
    return exitCode;
}

const cli::CommandRegistration registration{
    {name,
     "--profile FILE [--endpoint ID] [--mode whitelist|blacklist] [--domain D]... [--preset P]... "
     "[--service-url URL]",
     &run}};

} // namespace cli::up
