/*
 * Prints the normalized domain for each argument. Text without one gives an empty line, so output
 * lines still match the arguments, and the result stays Success.
 */
#include "cli/command.h"
#include "model/domain_normalize.h"

namespace cli::domain {

int run(const QStringList& args) {
    if (args.isEmpty())
        return cli::usageError("domain");
    for (const QString& text : args)
        cli::printLine(normalizeDomainInput(text).value_or(QString()));
    return cli::Success;
}

const cli::CommandRegistration registration{{"domain", "TEXT...", &run}};

} // namespace cli::domain
