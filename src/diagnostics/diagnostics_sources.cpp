/*
 * Gathers the raw material of a diagnostics report and the secrets to be hidden in it.
 * diagnosticsFacts() reads the log once and uses it twice, for the log section and as a fallback
 * for the engine's output. The connection lines are left for the caller to fill in. The two secret
 * collectors are separate: they only list strings, and masking happens where the report is put
 * together.
 */
#include "diagnostics/diagnostics_sources.h"

#include "core/failure.h"
#include "diagnostics/diagnostics_texts.h"
#include "engine/singbox_process.h"

#include <QFile>
#include <QSysInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

namespace {

// How much of the end of a log file is read: far more than the lines a report shows.
constexpr qint64 logWindowBytes = qint64{256} * 1024;

// How the client logs a line of an engine that ended by itself.
const QLatin1String engineOutputMark(" kiv.engine: engine output: ");

// Gives an empty list when the file cannot be opened or the count is not positive, so a missing
// log is no error.
QStringList lastLinesOf(const QString& path, qsizetype count) {
    QFile file(path);
    if (count <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 start = std::max<qint64>(0, file.size() - logWindowBytes);
    if (!file.seek(start))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The window's first line may begin in the middle.
    if (start > 0 && !lines.isEmpty())
        lines.removeFirst();
    // With 250 lines and a count of 100 this starts at index 150; with fewer lines than the count,
    // all are kept.
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

// Every string held under one of the names, at any depth.
void collectStrings(const nlohmann::json& node, const QStringList& names, QStringList& found) {
    // A matching string is taken and the walk still goes on into each field, so nested objects are
    // searched too. Names must match exactly, including letter case.
    if (node.is_object()) {
        for (auto field = node.begin(); field != node.end(); ++field) {
            if (field->is_string() && names.contains(QString::fromStdString(field.key())))
                found << QString::fromStdString(field->get<std::string>());
            collectStrings(*field, names, found);
        }
    } else if (node.is_array()) {
        for (const auto& value : node)
            collectStrings(value, names, found);
    }
}

} // namespace

DiagnosticsFacts diagnosticsFacts(QString engineVersion, const QString& engineTail, const QString& logPath) {
    DiagnosticsFacts facts;
    facts.madeAt = QDateTime::currentDateTimeUtc();
    facts.clientVersion = kivVersion();
    facts.system = systemDescription();
    facts.engineVersion = std::move(engineVersion);
    // The engine's ending is logged further back than the lines the report shows.
    const QStringList logged = recentLogLines(logPath, reportedLogLines * 4);
    facts.engineOutput = lastOutputLines(engineTail, reportedEngineLines);
    // A tail that is empty or holds only blank lines falls back to the log. The search covers up
    // to 400 log lines, of which the report itself shows the last 100.
    if (facts.engineOutput.isEmpty()) {
        const QStringList kept = loggedEngineOutput(logged);
        facts.engineOutput = kept.mid(std::max<qsizetype>(0, kept.size() - reportedEngineLines));
    }
    facts.logLines = logged.mid(std::max<qsizetype>(0, logged.size() - reportedLogLines));
    return facts;
}

QString kivVersion() {
    return QStringLiteral(KIV_VERSION);
}

QString systemDescription() {
    return QStringLiteral("%1, %2 %3, %4")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture());
}

// A failure to get the version becomes the text itself instead of leaving this function, so a
// report can still be made when the engine is missing or broken.
QCoro::Task<QString> engineVersionText(SingboxProcess& process) {
    QString text;
    try {
        const std::optional<SingboxVersion> version = co_await process.version();
        text = version ? QStringLiteral("%1.%2.%3").arg(version->major).arg(version->minor).arg(version->patch)
                       : texts::diagnostics::versionUnreadable;
    } catch (const StateFailure& failure) {
        text = failure.message();
    } catch (...) {
        text = failureText(std::current_exception());
    }
    // One line: the message may hold advice on a line of its own.
    co_return text.simplified();
}

QStringList recentLogLines(const QString& logPath, int count) {
    QStringList lines = lastLinesOf(logPath, count);
    // If 400 lines are wanted and the current file gives 150, the other 250 come from the ".1"
    // file and go in front, which keeps the oldest first.
    if (lines.size() < count)
        lines = lastLinesOf(logPath + QStringLiteral(".1"), count - lines.size()) + lines;
    return lines;
}

QStringList loggedEngineOutput(const QStringList& logLines) {
    QStringList output;
    for (const QString& line : logLines) {
        // The mark may stand anywhere in the line, since other text precedes it; what comes before
        // the mark and the mark itself are dropped.
        const qsizetype mark = line.indexOf(engineOutputMark);
        if (mark >= 0)
            output << line.mid(mark + engineOutputMark.size());
    }
    return output;
}

// Blank lines are removed before counting, so they do not use up places among the last lines.
QStringList lastOutputLines(const QString& output, int count) {
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

QStringList profileSecrets(const KivProfile& profile) {
    QStringList secrets{profile.code};
    // A key ABCD1234 is also listed as ABCD-1234, because a mask for the one spelling would not
    // match the other.
    if (profile.code.size() == 8)
        secrets << profile.code.left(4) + QLatin1Char('-') + profile.code.mid(4);
    for (const KivEndpoint& endpoint : profile.endpoints)
        secrets << endpoint.uuid << endpoint.publicKey << endpoint.shortId;
    // Fields left blank in the profile would add empty strings, which name no secret.
    secrets.removeAll(QString());
    return secrets;
}

QStringList engineDocumentSecrets(const QByteArray& document) {
    // With exceptions turned off, malformed input yields a discarded value. That is neither object
    // nor array, so the walk below finds nothing and the list stays empty.
    const nlohmann::json parsed = nlohmann::json::parse(document.constData(),
                                                        document.constData() + document.size(), nullptr, false);
    QStringList secrets;
    const QStringList names{QStringLiteral("uuid"), QStringLiteral("public_key"), QStringLiteral("short_id"),
                            QStringLiteral("secret"), QStringLiteral("password")};
    collectStrings(parsed, names, secrets);
    secrets.removeAll(QString());
    return secrets;
}
