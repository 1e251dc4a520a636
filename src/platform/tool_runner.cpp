/*
 * Runs a child process from a coroutine, leaving the event loop free meanwhile. The program is
 * first resolved to a file that exists, then started with the stored environment. Two latches set
 * from the process's signals carry the outcome back: one when the start is decided, one when the
 * process has ended. A tool that ends by itself yields a result even when its exit code is not
 * zero.
 */
#include "platform/tool_runner.h"

#include "platform/event_latch.h"
#include "platform/platform_log.h"
#include "platform/platform_texts.h"

#include <QFileInfo>
#include <QProcess>

#include <memory>

ProcessToolRunner::ProcessToolRunner(const QProcessEnvironment& environment) : m_environment(environment) {}

QString windowsToolPath(const QString& tool, const QProcessEnvironment& environment) {
    const QString root = environment.value(QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
    const QString system = root + QStringLiteral("/System32/");
    // The match is case-sensitive. Other names map directly: netstat with SystemRoot D:\Win gives
    // D:\Win/System32/netstat.exe.
    if (tool == QLatin1String("powershell"))
        return system + QStringLiteral("WindowsPowerShell/v1.0/powershell.exe");
    return system + tool + QStringLiteral(".exe");
}

QString ProcessToolRunner::locate(const QString& program) const {
    // Either slash marks a path, which is used as given, so a relative one depends on the current
    // directory.
    const bool isPath = program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'));
    QString path = isPath ? program : windowsToolPath(program, m_environment);
    if (!QFileInfo(path).isFile())
        throw ToolFailure(QStringLiteral("%1: program not found").arg(path));
    return path;
}

QCoro::Task<ToolResult> ProcessToolRunner::run(const QString& program, const QStringList& arguments,
                                               std::chrono::milliseconds limit) {
    // A copy: the caller's text may not outlive the first suspension.
    const QString name = program; // NOLINT(performance-unnecessary-copy-initialization)
    const QString path = locate(name);
    // Declared before the process and so destroyed after it, because its signal handlers refer to
    // these locals.
    EventLatch startDecided;
    EventLatch finished;
    QString startError;
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
    QObject::connect(process.get(), &QProcess::started, &startDecided, [&] { startDecided.set(); });
    QObject::connect(process.get(), &QProcess::errorOccurred, &startDecided,
                     [&](QProcess::ProcessError error) {
                         // A crash, including the one kill causes, is reported here too, but the
                         // finished latch deals with it.
                         if (error != QProcess::FailedToStart)
                             return;
                         startError = process->errorString();
                         startDecided.set();
                     });
    QObject::connect(process.get(), &QProcess::finished, &finished, [&] { finished.set(); });
    process->start(path, arguments);
    co_await startDecided.wait();
    if (!startError.isEmpty())
        throw ToolFailure(QStringLiteral("%1: %2").arg(name, startError));
    if (!co_await finished.wait(limit)) {
        qCWarning(lcPlatform).noquote()
            << name << "did not end within" << limit.count() << "ms and was killed";
        process->kill();
        // Without a limit this time: the QProcess must not be destroyed while its child is still
        // running.
        co_await finished.wait();
        throw ToolFailure(texts::platform::toolTimedOut(name, limit));
    }
    // Tools print in the system's own encoding.
    ToolResult result;
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.standardOutput = QString::fromLocal8Bit(process->readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process->readAllStandardError());
    co_return result;
}
