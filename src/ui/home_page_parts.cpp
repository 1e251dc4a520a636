/*
 * Puts together the real parts the controller runs on and returns them by value, with ownership
 * passing to the caller. One base URL, read from the environment, serves both the service client
 * and the presence reporter, and the reporter asks the tunnel for its control secret through a
 * callback.
 */
#include "ui/home_page_parts.h"

#include "engine/kiv_tunnel.h"
#include "platform/tool_runner.h"
#include "service/kiv_api.h"
#include "service/service_url.h"
#include "ui/home_adapters.h"
#include "ui/keychain_secret_store.h"

#include <QCoreApplication>

HomePageParts makeHomePageParts(const AppPaths& paths, HomePartsTiming timing) {
    const QString baseUrl = serviceBaseUrl(paths.environment);
    auto tools = std::make_unique<ProcessToolRunner>(paths.environment);
    auto tunnel = std::make_unique<KivTunnel>(paths, *tools, serviceHost(paths.environment), timing.engine);
    // Taken before the tunnel moves into its adapter. Moving a unique_ptr does not move the
    // object, so the pointer holds for as long as the tunnel lives.
    KivTunnel* secretSource = tunnel.get();

    HomePageParts parts;
    parts.api = std::make_unique<KivApiAdapter>(std::make_unique<KivApi>(baseUrl, timing.service));
    parts.presence = std::make_unique<KivPresenceAdapter>(std::make_unique<KivPresenceReporter>(
        baseUrl, [secretSource] { return secretSource->controlSecret(); }, timing.presence));
    // The tunnel was built on *tools, so both are handed over together.
    parts.tunnel = std::make_unique<KivTunnelAdapter>(std::move(tunnel), std::move(tools));
    parts.secrets = std::make_unique<KeychainSecretStore>(QStringLiteral("Kiv"));
    parts.autostart = makeAutostartEntry(paths);
    parts.programPath = QCoreApplication::applicationFilePath();
    parts.logPath = paths.logFile();
    parts.measureLatencies = [](QList<LatencyTarget> targets) {
        return measureLatencies(std::move(targets));
    };
    parts.events = makeSystemEvents();
    return parts;
}
