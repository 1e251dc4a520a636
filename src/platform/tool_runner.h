#pragma once

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>

// What a tool left behind when it ended on its own.
struct ToolResult {
    int exitCode = 0; // -1 when the tool crashed
    QString standardOutput;
    QString standardError;
};

// A tool that could not be started, or that was stopped at its time limit.
class ToolFailure : public std::runtime_error {
public:
    explicit ToolFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Runs a program to completion and collects its output as text.
class ToolRunner {
public:
    virtual ~ToolRunner() = default;
    // program: the bare name of a Windows tool (netstat, tasklist, taskkill, where, powershell), or a path.
    // Throws ToolFailure at once when the program cannot be started, and after killing it when it runs
    // past the limit. Every run has a limit: nothing outside may hold the client for ever.
    virtual QCoro::Task<ToolResult> run(const QString& program, const QStringList& arguments,
                                        std::chrono::milliseconds limit) = 0;
};

// Where a Windows tool lies: in the system's own folder, SystemRoot\System32 (C:\Windows when the
// environment does not say), never wherever the PATH leads, where any folder could hold a program of the
// same name.
QString windowsToolPath(const QString& tool, const QProcessEnvironment& environment);

// Runs tools as child processes with the given environment.
class ProcessToolRunner : public ToolRunner {
public:
    explicit ProcessToolRunner(const QProcessEnvironment& environment);
    QCoro::Task<ToolResult> run(const QString& program, const QStringList& arguments,
                                std::chrono::milliseconds limit) override;

private:
    QString locate(const QString& program) const;

    QProcessEnvironment m_environment;
};
