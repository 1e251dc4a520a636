/*
 * Finds the service URL from the process environment and runs a call against it. The two try
 * blocks keep the exit codes apart: 2 for a refused URL, 1 for a failed call.
 */
#include "cli/service_call.h"

#include "service/service_url.h"
#include "cli/command.h"
#include "core/failure.h"

#include <QProcessEnvironment>

namespace cli {

int callService(const std::function<void(const KivApi& api)>& call) {
    QString baseUrl;
    try {
        baseUrl = serviceBaseUrl(QProcessEnvironment::systemEnvironment());
    } catch (const ServiceUrlError& refused) {
        return fail(BadInput, QString::fromUtf8(refused.what()));
    }
    try {
        call(KivApi(baseUrl));
        return Success;
    } catch (const std::exception& failure) {
        return fail(Negative, failureText(failure));
    }
}

} // namespace cli
