// kivctl diag: the report for support that the client's settings page gives, from what kivctl can see
// beside a running client: the versions, whether an engine runs, what the log kept of the engine's output
// and the log's last lines. Secrets are hidden as the client hides them, with the credentials of the
// engine document the client last wrote.
#include "cli/command.h"
#include "core/failure.h"
#include "core/wait_for.h"
#include "diagnostics/diagnostics_report.h"
#include "diagnostics/diagnostics_sources.h"
#include "diagnostics/diagnostics_texts.h"
#include "platform/app_paths.h"
#include "platform/tool_runner.h"
#include "engine/singbox_process.h"

#include <QFile>

#include <cstdio>
#include <exception>

namespace cli::diag {

namespace {

QCoro::Task<QString> engineState(SingboxProcess& process) {
    namespace words = texts::diagnostics;
    QString state;
    try {
        const bool running = co_await process.host().anyEngineRunning();
        state = running ? words::engineRunning : words::engineNotRunning;
    } catch (...) {
        state = words::engineUnknown + failureText(std::current_exception());
    }
    co_return words::engine + state;
}

QCoro::Task<QString> gatherReport(AppPaths paths) {
    ProcessToolRunner tools(paths.environment);
    SingboxProcess process(paths, tools);
    const QString engineVersion = co_await engineVersionText(process);
    DiagnosticsFacts facts = diagnosticsFacts(engineVersion, QString(), paths.logFile());
    facts.connection << texts::diagnostics::state + texts::diagnostics::stateNotKnownHere
                     << co_await engineState(process);
    QFile document(paths.supportDir + QStringLiteral("/sing-box.json"));
    const QStringList secrets =
        document.open(QIODevice::ReadOnly) ? engineDocumentSecrets(document.readAll()) : QStringList();
    co_return diagnosticsReportText(facts, secrets);
}

} // namespace

int run(const QStringList& args) {
    if (!args.isEmpty())
        return cli::usageError("diag");
    const QString report = waitForTask(gatherReport(AppPaths::system()));
    std::fputs(report.toUtf8().constData(), stdout);
    return cli::Success;
}

const cli::CommandRegistration registration{{"diag", "", &run}};

} // namespace cli::diag
