/*
 * Reads one profile file and prints it as JSON. Unknown options or any number of files but one are
 * a usage error, while an exception from reading or converting becomes BadInput with its message.
 */
#include "cli/command.h"
#include "cli/profile_json.h"

namespace cli::profile {

int run(const QStringList& args) {
    const cli::Arguments arguments(args, {}, {});
    if (!arguments.ok())
        return cli::usageError("profile", arguments.error());
    if (arguments.positional().size() != 1)
        return cli::usageError("profile");
    try {
        cli::printJson(cli::profileToJson(cli::readProfileFile(arguments.positional().first())));
        return cli::Success;
    } catch (const std::exception& error) {
        return cli::fail(cli::BadInput, QString::fromUtf8(error.what()));
    }
}

const cli::CommandRegistration registration{{"profile", "FILE", &run}};

} // namespace cli::profile
