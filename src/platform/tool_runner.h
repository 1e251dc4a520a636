#pragma once

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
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
    // program: a bare name looked up on the PATH, or a path. Throws ToolFailure at once when the program
    // cannot be started, and after killing it when it runs past the limit.
    virtual QCoro::Task<ToolResult> run(const QString& program, const QStringList& arguments,
                                        std::optional<std::chrono::milliseconds> limit = std::nullopt) = 0;
};

// Runs tools as child processes with the given environment; bare names are found on that environment's
// PATH, not the caller's.
class ProcessToolRunner : public ToolRunner {
public:
    explicit ProcessToolRunner(QProcessEnvironment environment);
    QCoro::Task<ToolResult> run(const QString& program, const QStringList& arguments,
                                std::optional<std::chrono::milliseconds> limit = std::nullopt) override;

private:
    QString locate(const QString& program) const;

    QProcessEnvironment m_environment;
};
