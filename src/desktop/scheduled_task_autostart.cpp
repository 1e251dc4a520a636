/*
 * Drives schtasks to query, create and delete one named task, judging each call by its exit code.
 * Paths are written with backslashes and read back with slashes, so that syncAutostart can compare
 * the registered program with the client's own path. A failed query counts as no entry, while a
 * failed creation throws StateFailure with the tool's error text.
 */
#include "desktop/scheduled_task_autostart.h"

#include "core/failure.h"
#include "desktop/tray_texts.h"

#include <QXmlStreamReader>

namespace {
const QString taskName = QStringLiteral("Kiv");
constexpr std::chrono::milliseconds schtasksLimit{15000};
} // namespace

ScheduledTaskAutostart::ScheduledTaskAutostart(std::unique_ptr<ToolRunner> tools)
    : m_tools(std::move(tools)) {}

QCoro::Task<ToolResult> ScheduledTaskAutostart::schtasks(QStringList arguments) {
    const QString program = QStringLiteral("schtasks");
    co_return co_await m_tools->run(program, arguments, schtasksLimit);
}

QString ScheduledTaskAutostart::commandOf(const QString& taskXml) {
    QXmlStreamReader xml(taskXml);
    // atEnd is also true after a parse error, so a definition broken before its first Command ends
    // the loop and gives an empty string.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Command")) {
            // A path with spaces is kept in its quotes.
            QString command = xml.readElementText().trimmed();
            // The size check keeps a lone quote, which is both the first and the last character,
            // from counting as a pair.
            if (command.size() >= 2 && command.startsWith(QLatin1Char('"')) &&
                command.endsWith(QLatin1Char('"')))
                command = command.mid(1, command.size() - 2);
            return command;
        }
    return {};
}

QCoro::Task<std::optional<QString>> ScheduledTaskAutostart::registeredProgram() {
    // Named first: g++ 12 mishandles temporaries that live across a suspension.
    const QStringList arguments{QStringLiteral("/Query"), QStringLiteral("/TN"), taskName,
                                QStringLiteral("/XML")};
    const ToolResult query = co_await schtasks(arguments);
    // A task without a command gives an empty string rather than none, so syncAutostart still sees
    // an entry to rewrite or remove.
    if (query.exitCode != 0)
        co_return std::nullopt;
    // The task names the program as it was given, in Windows form; the client's own path uses slashes.
    co_return commandOf(query.standardOutput).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QCoro::Task<> ScheduledTaskAutostart::write(QString programPath) {
    // C:/Kiv/kiv.exe becomes "C:\Kiv\kiv.exe" --hidden: the quotes hold a path with spaces
    // together, and the option stays outside them to be read as an argument.
    const QString command =
        QLatin1Char('"') + QString(programPath).replace(QLatin1Char('/'), QLatin1Char('\\')) + QStringLiteral("\" ") + hiddenStartOption;
    // /F replaces an existing task without asking, so a rewrite needs no deletion first. /IT runs
    // the task only while the user is signed in.
    const QStringList arguments{QStringLiteral("/Create"),
                                QStringLiteral("/F"),
                                QStringLiteral("/TN"),
                                taskName,
                                QStringLiteral("/SC"),
                                QStringLiteral("ONLOGON"),
                                QStringLiteral("/RL"),
                                QStringLiteral("HIGHEST"),
                                QStringLiteral("/IT"),
                                QStringLiteral("/TR"),
                                command};
    const ToolResult created = co_await schtasks(arguments);
    if (created.exitCode != 0)
        throw StateFailure(texts::tray::autostartNotWritten(taskName) + QLatin1Char('\n') +
                           created.standardError.trimmed());
}

QCoro::Task<> ScheduledTaskAutostart::remove() {
    // /F suppresses the confirmation prompt, which nobody is there to answer.
    const QStringList deleting{QStringLiteral("/Delete"), QStringLiteral("/F"), QStringLiteral("/TN"),
                               taskName};
    const ToolResult deleted = co_await schtasks(deleting);
    if (deleted.exitCode == 0)
        co_return;
    // Deleting a task that is not there fails too; only a task still there is a failure.
    const QStringList querying{QStringLiteral("/Query"), QStringLiteral("/TN"), taskName};
    const ToolResult query = co_await schtasks(querying);
    // The error text comes from the deletion, because the query has succeeded and has no failure
    // to describe.
    if (query.exitCode == 0)
        throw StateFailure(texts::tray::autostartNotWritten(taskName) + QLatin1Char('\n') +
                           deleted.standardError.trimmed());
}
