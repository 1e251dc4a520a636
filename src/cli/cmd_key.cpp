#include "cli/command.h"

#include "keys/access_code_parser.h"

namespace cli::key {
// The code is printed on purpose: the user asked for it to be read from their own text.
int run(const QStringList& args) {
    if (args.size() != 1)
        return cli::usageError("key");
    const std::optional<QString> code = AccessCodeParser::tryParse(args.first());
    if (!code)
        return cli::fail(cli::Negative, QStringLiteral("no access code found"));
    cli::printLine(*code);
    return cli::Success;
}
const cli::CommandRegistration registration{{"key", "TEXT", &run}};
} // namespace cli::key
