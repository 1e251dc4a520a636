#include "cli/command.h"
#include "cli/profile_json.h"
#include "cli/service_call.h"
#include "core/wait_for.h"

namespace cli::keyinfo {

// What the service knows about a key, without taking it into use. The key itself is printed hidden, as
// everywhere in kivctl.
int run(const QStringList& args) {
    const cli::Arguments arguments(args, {}, {});
    if (!arguments.ok())
        return cli::usageError("key-info", arguments.error());
    if (arguments.positional().size() != 1)
        return cli::usageError("key-info");
    const QString key = arguments.positional().first();
    return cli::callService([&](const KivApi& api) {
        const KeyInfo info = waitForTask(api.lookupKey(key));
        nlohmann::ordered_json output;
        output["code"] = cli::hidden(info.code);
        output["label"] =
            info.label ? nlohmann::ordered_json(info.label->toStdString()) : nlohmann::ordered_json();
        output["status"] = info.status.toStdString();
        cli::printJson(output);
    });
}

const cli::CommandRegistration registration{{"key-info", "KEY", &run}};

} // namespace cli::keyinfo
