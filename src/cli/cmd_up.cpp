// kivctl up: brings the tunnel up the way the client does (same files, engine search and tools) and holds
// it until SIGINT or SIGTERM, bringing a lost session back as the client does unless --no-recover. A
// headless way to check an installation, or to run Kiv without a desktop.
//
// Standard output, a line each: "up" whenever the tunnel is up (first and after every recovery),
// "lost: <reason>" when the session is lost, "switched: <server id>" when it moved to another server.
#include "cli/command.h"
#include "cli/profile_json.h"
#include "cli/routing_options.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "engine/engine_texts.h"
#include "engine/kiv_tunnel.h"
#include "engine/session_keeper.h"
#include "platform/app_paths.h"
#include "platform/event_latch.h"
#include "platform/system_events.h"
#include "platform/termination_request.h"
#include "platform/tool_runner.h"
#include "service/latency_probe.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace cli::up {

const char* const name = "up";

namespace {

const QString noRecoverFlag = QStringLiteral("no-recover");
const QString probeEveryOption = QStringLiteral("probe-every");
const QString probeUrlOption = QStringLiteral("probe-url");

void printFailure(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

QString firstLine(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

struct Session {
    KivTunnel& tunnel;
    cli::RoutingOptions routing;
    QList<KivEndpoint> servers;
    KivEndpoint endpoint;
    // None: an engine that ends by itself ends the command.
    std::optional<SessionKeeperTiming> recovery;
};

SessionKeeper::Hooks keeperHooks(Session& session, const SessionKeeperTiming& timing, EventLatch& ending,
                                 int& exitCode) {
    SessionKeeper::Hooks hooks;
    hooks.restart = [&session](KivEndpoint server) {
        return session.tunnel.restartOnce(session.routing.domains, std::move(server), session.routing.mode,
                                          session.routing.presets);
    };
    hooks.probe = [&session, probe = timing.probe] { return session.tunnel.probeHealth(probe); };
    hooks.measure = [](const QList<KivEndpoint>& servers) {
        QList<LatencyTarget> targets;
        for (const KivEndpoint& server : servers)
            targets.append({server.host, server.port});
        return measureLatencies(targets);
    };
    hooks.lost = [](const QString& reason) { cli::printLine(QStringLiteral("lost: ") + firstLine(reason)); };
    hooks.progress = [](const QString&) {};
    hooks.recovered = [](const KivEndpoint& server, const std::optional<KivEndpoint>& replaced) {
        if (replaced)
            cli::printLine(QStringLiteral("switched: ") + server.id);
        cli::printLine(QStringLiteral("up"));
    };
    hooks.gaveUp = [&ending, &exitCode](const QString& failure) {
        printFailure(failure);
        exitCode = cli::Negative;
        ending.set();
    };
    return hooks;
}

QCoro::Task<> holdTunnel(Session& session, int& exitCode) {
    KivTunnel& tunnel = session.tunnel;
    TerminationRequest termination;
    EventLatch ending;
    QObject::connect(&termination, &TerminationRequest::requested, &ending, [&ending] { ending.set(); });
    const std::unique_ptr<SystemEvents> events = makeSystemEvents();
    const SessionKeeperTiming timing = session.recovery.value_or(SessionKeeperTiming{});
    SessionKeeper keeper(*events, keeperHooks(session, timing, ending, exitCode), timing);
    bool engineEnded = false;
    tunnel.onEngineExit = [&] {
        if (keeper.keeping()) {
            keeper.engineEnded(texts::engine::engineEnded(tunnel.process.recentLog()));
            return;
        }
        engineEnded = true;
        ending.set();
    };
    try {
        co_await tunnel.start(session.routing.domains, session.endpoint, session.routing.mode,
                              session.routing.presets);
    } catch (const std::exception& failure) {
        printFailure(failureText(failure));
        exitCode = cli::Negative;
        co_return;
    }
    cli::printLine(QStringLiteral("up"));
    if (session.recovery)
        keeper.keep(session.servers, session.endpoint);
    co_await ending.wait();
    // A wait of the recovery ends at once; what it started goes down with the stop below.
    keeper.release();
    tunnel.onEngineExit = nullptr;
    if (engineEnded) {
        std::fprintf(stderr, "sing-box ended by itself:\n%s\n",
                     tunnel.process.recentLog().toUtf8().constData());
        exitCode = cli::Negative;
    }
    // Nothing starts after this stop, so there is no need to let the adapter settle.
    co_await tunnel.stop(false);
}

// --probe-every SECONDS and --probe-url URL over the defaults; none with --no-recover. On bad usage prints
// it and answers false.
bool readRecovery(const cli::Arguments& arguments, std::optional<SessionKeeperTiming>& recovery) {
    if (arguments.has(noRecoverFlag)) {
        recovery.reset();
        return !arguments.has(probeEveryOption) && !arguments.has(probeUrlOption);
    }
    SessionKeeperTiming timing;
    if (arguments.has(probeEveryOption)) {
        bool number = false;
        const int seconds = arguments.value(probeEveryOption).toInt(&number);
        if (!number || seconds < 1)
            return false;
        timing.probeEvery = std::chrono::seconds(seconds);
    }
    if (arguments.has(probeUrlOption)) {
        const QUrl url(arguments.value(probeUrlOption), QUrl::StrictMode);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            return false;
        timing.probe.probeUrl = url.toString();
    }
    recovery = timing;
    return true;
}

} // namespace

int run(const QStringList& args) {
    const cli::Arguments arguments(
        args,
        cli::RoutingOptions::valueOptions() +
            QStringList{QStringLiteral("profile"), probeEveryOption, probeUrlOption},
        {noRecoverFlag});
    const std::optional<cli::RoutingOptions> routing =
        cli::RoutingOptions::readForProfileCommand(name, arguments);
    if (!routing)
        return cli::BadUsage;
    std::optional<SessionKeeperTiming> recovery;
    if (!readRecovery(arguments, recovery))
        return cli::usageError(name,
                               QStringLiteral("--probe-every takes whole seconds from 1, --probe-url an "
                                              "http(s) URL; neither goes with --no-recover"));
    KivProfile profile;
    KivEndpoint endpoint;
    try {
        profile = cli::readProfileFile(arguments.value(QStringLiteral("profile")));
        endpoint = profile.endpointById(routing->endpointId, false);
    } catch (const std::exception& error) {
        return cli::fail(cli::BadInput, QString::fromUtf8(error.what()));
    }
    const std::vector<KivEndpoint> normal = profile.normalEndpoints();

    const AppPaths paths = AppPaths::system();
    ProcessToolRunner tools(paths.environment);
    KivTunnel tunnel(paths, tools, routing->serviceHost);
    Session session{tunnel, *routing, QList<KivEndpoint>(normal.begin(), normal.end()), endpoint, recovery};
    int exitCode = cli::Success;
    auto hold = [&]() -> QCoro::Task<> {
        try {
            co_await holdTunnel(session, exitCode);
        } catch (const std::exception& failure) {
            printFailure(failureText(failure));
            exitCode = cli::Negative;
        }
        QCoreApplication::exit(0);
    };
    // Started from the running loop, so even a session that ends at once finds a loop to end.
    QTimer::singleShot(0, [&] { spawn(hold(), QStringLiteral("kivctl up")); });
    QCoreApplication::exec();
    return exitCode;
}

const cli::CommandRegistration registration{
    {name,
     "--profile FILE [--endpoint ID] [--mode whitelist|blacklist] [--domain D]... [--preset P]... "
     "[--service-url URL] [--no-recover | [--probe-every SECONDS] [--probe-url URL]]",
     &run}};

} // namespace cli::up
