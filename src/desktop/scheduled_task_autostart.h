#pragma once

#include "desktop/autostart_entry.h"
#include "platform/tool_runner.h"

// A task of the Windows task scheduler, "Kiv", that starts the client at the user's sign-in with the
// highest rights, made, read and removed with schtasks.
class ScheduledTaskAutostart : public AutostartEntry {
public:
    explicit ScheduledTaskAutostart(std::unique_ptr<ToolRunner> tools);

    QCoro::Task<std::optional<QString>> registeredProgram() override;
    QCoro::Task<> write(QString programPath) override;
    QCoro::Task<> remove() override;

    // The program a task's XML definition runs (its first Exec command, without quotes), or empty.
    static QString commandOf(const QString& taskXml);

private:
    QCoro::Task<ToolResult> schtasks(QStringList arguments);
    std::unique_ptr<ToolRunner> m_tools;
};
