/*
 * Runs one child program through QProcess and turns its signals into awaitable results. start()
 * suspends until the program runs or fails to start; the finished signal sets m_exited, on which
 * waitForExit() and hasExited() rely.
 */
#include "platform/engine_process.h"

#include "platform/tool_runner.h"

EngineProcess::EngineProcess() {
    // Each stream has its own decoder because a decoder keeps the bytes of an unfinished
    // character; a shared one would join halves from different streams.
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { Q_EMIT output(m_stdoutDecoder.decode(m_process.readAllStandardOutput())); });
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { Q_EMIT output(m_stderrDecoder.decode(m_process.readAllStandardError())); });
    connect(&m_process, &QProcess::finished, this, [this] {
        // Set before the signal, so a slot on exited() already sees hasExited() as true.
        m_exited.set();
        Q_EMIT exited();
    });
}

EngineProcess::~EngineProcess() {
    disconnect(&m_process, nullptr, this, nullptr); // no signal may reach a half-destroyed object
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Blocks for at most one second to let the killed program end before m_process is destroyed.
    m_process.waitForFinished(1000);
}

QCoro::Task<> EngineProcess::start(const QString& program, const QStringList& arguments,
                                   const QString& workingDirectory, const QProcessEnvironment& environment) {
    // A copy: the caller's text may not outlive the first suspension.
    const QString name = program; // NOLINT(performance-unnecessary-copy-initialization)
    // Connected before start() so that an early signal is not missed. As the connections' context
    // object it also ends them if the coroutine is destroyed while suspended.
    EventLatch startDecided;
    QString startError;
    const auto onStarted =
        connect(&m_process, &QProcess::started, &startDecided, [&] { startDecided.set(); });
    const auto onError =
        connect(&m_process, &QProcess::errorOccurred, &startDecided, [&](QProcess::ProcessError e) {
            // Other errors, such as a crash, do not decide the start.
            if (e != QProcess::FailedToStart)
                return;
            startError = m_process.errorString();
            startDecided.set();
        });
    m_process.setWorkingDirectory(workingDirectory);
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    co_await startDecided.wait();
    // The handlers refer to locals of this coroutine and must not outlast it.
    disconnect(onStarted);
    disconnect(onError);
    if (!startError.isEmpty())
        throw ToolFailure(QStringLiteral("%1: %2").arg(name, startError));
    // Kept as a copy because processId() returns 0 once the program has ended.
    m_pid = m_process.processId();
}

int EngineProcess::exitCode() const {
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void EngineProcess::kill() {
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

QCoro::Task<bool> EngineProcess::waitForExit(std::chrono::milliseconds limit) {
    return m_exited.wait(limit);
}
