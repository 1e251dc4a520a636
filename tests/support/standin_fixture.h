#pragma once

#include "platform/app_paths.h"
#include "standin_state.h"

#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away installation around the stand-ins: a program directory with the stand-in engine as
// sing-box.exe and an empty wintun.dll, a Windows folder (SystemRoot) whose System32 holds the stand-in
// Windows tools, a state directory, and support and temporary directories; its environment selects the
// client's Windows backend, which those tools serve. Engines still alive at the end are killed.
class StandinFixture {
public:
    // binDir: where the stand-in programs were built (KIV_TEST_BIN_DIR).
    explicit StandinFixture(const QString& binDir);
    ~StandinFixture();
    StandinFixture(const StandinFixture&) = delete;
    StandinFixture& operator=(const StandinFixture&) = delete;

    bool isValid() const { return m_valid; }
    // The paths and environment a client of this installation sees.
    AppPaths paths() const { return m_paths; }
    const StandinState& state() const { return m_state; }

    QString programDir() const;
    QString enginePath() const;
    QString supportDir() const { return m_paths.supportDir; }
    QString tempDir() const { return m_paths.tempDir; }

    // The environment of the engine and tools (they inherit the client's).
    void setEnv(const char* name, const QString& value);
    void removeTool(const QString& tool);
    // From now on the tool sleeps for a minute before it acts.
    void hangTool(const QString& tool);
    void removeProgramFile(const QString& name);

    // A document the stand-in engine accepts: the mixed inbound on 127.0.0.1:2080, no control API.
    QString minimalDocument();
    // Starts the stand-in engine the way an earlier client run would have, on a document whose mixed inbound
    // listens on 127.0.0.1:2080. Answers its pid once it listens, 0 when it does not within a few seconds.
    qint64 launchEngine();

    // Runs of one tool (or of every tool when empty), each as [tool, arguments...], in order.
    QList<QStringList> toolCalls(const QString& tool = {}) const;
    // The same, each as one line: the tool and its arguments joined by spaces.
    QStringList toolCallLines(const QString& tool = {}) const;
    struct EngineRun {
        qint64 pid = 0;
        QString workingDir;
        QStringList arguments;
    };
    QList<EngineRun> engineRuns() const;
    // Every engine run with the arguments "run", "-c", FILE.
    QList<EngineRun> engineStarts() const;

private:
    QTemporaryDir m_root;
    QList<QProcess*> m_launched;
    AppPaths m_paths;
    StandinState m_state;
    bool m_valid = false;
};
