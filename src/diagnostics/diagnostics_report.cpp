/*
 * Lays the gathered facts out as text and masks secrets last, over the whole joined report, so
 * headers and log lines are covered alike. The report opens with labelled facts, followed by three
 * sections that each stay visible even when empty.
 */
#include "diagnostics/diagnostics_report.h"

#include "diagnostics/diagnostics_texts.h"
#include "platform/log_mask.h"

namespace {

// The empty string becomes a blank line before the heading once the report is joined.
void appendSection(QStringList& report, const QString& heading, const QStringList& lines) {
    report << QString() << heading;
    if (lines.isEmpty())
        report << QStringLiteral("  ") + texts::diagnostics::nothing;
    for (const QString& line : lines)
        report << QStringLiteral("  ") + line;
}

} // namespace

QString diagnosticsReportText(const DiagnosticsFacts& facts, const QStringList& secrets) {
    namespace words = texts::diagnostics;
    QStringList report{
        words::title,
        words::madeAt + facts.madeAt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")),
        words::clientVersion + facts.clientVersion,
        words::system + facts.system,
        words::engineVersion + facts.engineVersion,
    };
    appendSection(report, words::connection, facts.connection);
    appendSection(report, words::engineOutput, facts.engineOutput);
    appendSection(report, words::logLines(facts.logLines.size()), facts.logLines);

    // The given secrets go into a mask of this call alone, so they are not added to the shared
    // logMask(), which runs second.
    LogMask mask;
    for (const QString& secret : secrets)
        mask.hide(secret);
    return logMask().apply(mask.apply(report.join(QLatin1Char('\n')) + QLatin1Char('\n')));
}
