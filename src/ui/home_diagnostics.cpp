// What HomePageState puts into the diagnostics report: the connection as the screen shows it, the engine's
// version and output, and the log.
#include "ui/home_page_state.h"

#include "diagnostics/diagnostics_report.h"
#include "diagnostics/diagnostics_sources.h"
#include "diagnostics/diagnostics_texts.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

QCoro::Task<QString> HomePageState::diagnosticsReport() {
    namespace words = texts::diagnostics;
    const Guard guard(*this);
    const std::shared_ptr<HomeTunnel> tunnel = m_tunnel;
    const QString engineVersion = co_await tunnel->engineVersion();
    if (!guard.alive())
        co_return QString();
    // The log files are read and split off the event loop.
    QFuture<DiagnosticsFacts> gathered =
        QtConcurrent::run(diagnosticsFacts, engineVersion, tunnel->recentEngineOutput(), m_logPath);
    DiagnosticsFacts facts = co_await gathered;
    if (!guard.alive())
        co_return QString();
    // Connected, the detail is the server's title, which has a line of its own.
    const bool detailTold = detail().isEmpty() || detail() == serverTitle();
    facts.connection << words::state + (detailTold ? status() : status() + QStringLiteral(" — ") + detail());
    if (!serverTitle().isEmpty())
        facts.connection << words::server + serverTitle();
    facts.connection << words::engine + (tunnel->isRunning() ? words::engineRunning : words::engineNotRunning);

    QStringList secrets{m_keyText, tunnel->controlSecret()};
    if (m_profile)
        secrets << profileSecrets(*m_profile);
    co_return diagnosticsReportText(facts, secrets);
}
