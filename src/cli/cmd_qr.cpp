/*
 * Looks for an access code in an image file and prints it. An exception from the decoding ends as
 * BadInput, but an image that was read and holds no code ends as Negative, so a caller can tell
 * them apart.
 */
#include "cli/command.h"

#include "core/failure.h"
#include "core/wait_for.h"
#include "keys/qr_decode.h"

namespace cli::qr {
int run(const QStringList& args) {
    if (args.size() != 1)
        return cli::usageError("qr");
    std::optional<QString> code;
    try {
        code = waitForTask(QrCodeDecode::accessCodeFromFile(args.first()));
    } catch (const std::exception& failure) {
        return cli::fail(cli::BadInput, failureText(failure));
    }
    if (!code)
        return cli::fail(cli::Negative, QStringLiteral("no access code found in the image"));
    cli::printLine(*code);
    return cli::Success;
}
const cli::CommandRegistration registration{{"qr", "FILE", &run}};
} // namespace cli::qr
