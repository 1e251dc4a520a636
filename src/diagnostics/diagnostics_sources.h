#pragma once

#include "diagnostics/diagnostics_report.h"
#include "model/kiv_profile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

class SingboxProcess;

// Where the parts of a diagnostics report come from, for the client and kivctl alike.

// How much of the engine's output and of the log a report shows.
constexpr int reportedEngineLines = 20;
constexpr int reportedLogLines = 100;

// Every fact but the connection's: the engine's output is its live tail when there is one, otherwise
// what the log kept of it.
DiagnosticsFacts diagnosticsFacts(QString engineVersion, const QString& engineTail, const QString& logPath);

// This build's version.
QString kivVersion();
// The operating system with its kernel, and the processor architecture.
QString systemDescription();
// The installed engine's version ("1.12.4"), or why it cannot be told.
QCoro::Task<QString> engineVersionText(SingboxProcess& process);

// The last lines of the client's log, oldest first, reaching into the file moved aside last when the
// current one holds fewer.
QStringList recentLogLines(const QString& logPath, int count);
// The engine's own lines among log lines, as the client logs them when its engine ends by itself.
QStringList loggedEngineOutput(const QStringList& logLines);
// Splits engine output into its last lines, blank ones left out.
QStringList lastOutputLines(const QString& output, int count);

// The secrets of a profile: the key, also as it is typed with its dash, and each server's credentials.
QStringList profileSecrets(const KivProfile& profile);
// The credentials in an engine document: each server's user id, public key and short id, and the secret
// of the control API. An unreadable document has none.
QStringList engineDocumentSecrets(const QByteArray& document);
