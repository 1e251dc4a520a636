#include "cli/command.h"
#include "cli/profile_json.h"
#include "cli/service_call.h"
#include "core/wait_for.h"

#include <QUuid>

namespace cli::login {

// Trades the key for its profile, as the client does, and prints the profile as `kivctl profile` does.
// Without --device-id the request carries a fresh random device id.
int run(const QStringList& args) {
    const cli::Arguments arguments(args, {QStringLiteral("device-id")}, {});
    if (!arguments.ok())
        return cli::usageError("login", arguments.error());
    if (arguments.positional().size() != 1)
        return cli::usageError("login");
    const QString key = arguments.positional().first();
    const QString deviceId = arguments.has(QStringLiteral("device-id"))
                                 ? arguments.value(QStringLiteral("device-id"))
                                 : QUuid::createUuid().toString(QUuid::WithoutBraces);
    return cli::callService([&](const KivApi& api) {
        cli::printJson(cli::profileToJson(waitForTask(api.fetchProfile(key, deviceId))));
    });
}

const cli::CommandRegistration registration{{"login", "KEY [--device-id ID]", &run}};

} // namespace cli::login
