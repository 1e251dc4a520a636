/*
 * Prints the client's version and the built-in service URL on one line; any argument gets the
 * usage text and exit code 64 instead.
 */
#include "cli/command.h"
#include "diagnostics/diagnostics_sources.h"

#include <QCoreApplication>

namespace cli::version {
int run(const QStringList& args) {
    if (!args.isEmpty())
        return cli::usageError("version");
    cli::printLine(QStringLiteral("kivctl %1 (service %2)")
                       .arg(kivVersion(), QStringLiteral(KIV_SERVICE_URL)));
    return cli::Success;
}
const cli::CommandRegistration registration{{"version", "", &run}};
} // namespace cli::version
