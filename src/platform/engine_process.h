#pragma once

#include "platform/event_latch.h"

#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <chrono>

// One run of a long-lived child program: started once, its output reported as text, its end noticed,
// killed on demand. Destroying it kills a program still running.
class EngineProcess : public QObject {
    Q_OBJECT
public:
    EngineProcess();
    ~EngineProcess() override;

    // Completes when the program runs; throws ToolFailure at once when it cannot be started.
    QCoro::Task<> start(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                        const QProcessEnvironment& environment);
    qint64 pid() const { return m_pid; }
    bool hasExited() const { return m_exited.isSet(); }
    // The program's exit code once it has ended; -1 when it crashed or was killed.
    int exitCode() const;
    // The forceful kill; a program that is not running is left alone.
    void kill();
    // True once the program has ended; false when the limit passes first.
    QCoro::Task<bool> waitForExit(std::chrono::milliseconds limit);

Q_SIGNALS:
    // Standard output and standard error in arrival order, decoded as UTF-8 with malformed sequences
    // replaced. A character split across two reads arrives whole.
    void output(const QString& text);
    void exited();

private:
    QProcess m_process;
    QStringDecoder m_stdoutDecoder{QStringDecoder::Utf8};
    QStringDecoder m_stderrDecoder{QStringDecoder::Utf8};
    EventLatch m_exited;
    qint64 m_pid = 0;
};
