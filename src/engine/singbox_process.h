#pragma once

#include "core/failure.h"
#include "engine/engine_host.h"
#include "engine/port_guard.h"
#include "engine/singbox_version.h"
#include "engine/tool_limits.h"
#include "platform/app_paths.h"
#include "platform/tool_runner.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class EngineProcess;

// True when the lower-case text holds one of the words.
bool containsAnyWord(const QString& lowerText, std::initializer_list<const char*> words);

// Appends engine output to the kept tail: once it holds more than 8000 characters, only the last 4000 stay.
void appendOutputTail(QString& tail, const QString& chunk);

struct SingboxProcessTiming {
    std::chrono::milliseconds readinessDeadline{25000};
    std::chrono::milliseconds readinessProbe{100};
    std::chrono::milliseconds readinessConfirmation{
        400};                                         // the port answered; the engine must stay up this long
    std::chrono::milliseconds retryDelay{2000};       // before the second attempt, after killing all engines
    std::chrono::milliseconds sweepSettle{1500};      // after killing all engines before a first attempt
    std::chrono::milliseconds retrySweepSettle{2000}; // the same before a second attempt
    std::chrono::milliseconds exitWait{600};          // for the engine's exit after it was asked to end
    std::chrono::milliseconds killExitWait{400};      // for the engine's exit after the direct kill
    std::chrono::milliseconds stopSettle{1500};       // after a stop that did something
    PortGuardTiming portGuard;
    ToolLimits tools;
};

// Owns the engine program's life: finds the engine through this system's host, starts it on a configuration
// file, waits until its mixed port answers, keeps the tail of its output, notices its own ending, and stops
// it, sweeping every other engine on the machine too. Overlapping calls are not serialised; they interleave
// at their waits.
class SingboxProcess {
public:
    using Timing = SingboxProcessTiming;

    SingboxProcess(AppPaths paths, ToolRunner& tools, Timing timing = {});
    ~SingboxProcess();
    SingboxProcess(const SingboxProcess&) = delete;
    SingboxProcess& operator=(const SingboxProcess&) = delete;

    // Completes when the engine is up, or at once when an engine is held; throws a failure for the user.
    // An engine that was launched and failed is tried once more after a sweep, unless `retry` is false
    // (a caller with waits of its own between starts).
    QCoro::Task<> start(QString configPath, bool retry = true);
    // Completes when the engine is gone; fails only when the host cannot tell which engines run.
    QCoro::Task<> stop(bool settle = true);
    // Kills a held engine directly and forgets it; its ending never reaches onExit.
    void kill();
    QCoro::Task<std::optional<SingboxVersion>> version();
    QCoro::Task<bool> supportsTunDnsMode();
    // Where the engine program lies, searched afresh each time; throws StateFailure when it is nowhere.
    QCoro::Task<QString> resolveBinary();

    // This system's ways around the engine.
    EngineHost& host() { return *m_host; }
    QString recentLog() const { return m_log; }
    bool isRunning() const { return m_process != nullptr; }
    std::optional<QDateTime> lastStopAt() const { return m_lastStopAt; }

    // Called when the engine ends by itself, never for an ending this object caused through stop.
    std::function<void()> onExit;

private:
    QCoro::Task<> startOnce(int attempt, QString configPath);
    QCoro::Task<> launch(QString configPath);
    static StateFailure startFailedError(const QString& text);
    QCoro::Task<> forceKillAllSingBox();

    AppPaths m_paths;
    ToolRunner& m_tools;
    Timing m_timing;
    std::unique_ptr<EngineHost> m_host;
    std::shared_ptr<EngineProcess> m_process;
    QString m_log;
    std::optional<SingboxVersion> m_version;
    std::optional<QDateTime> m_lastStopAt;
    // Stops under way: an engine that ends meanwhile was ended by them.
    int m_stopsRunning = 0;
};
