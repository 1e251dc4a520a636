/*
 * Starts one engine process, waits until it is usable, and stops it. start() runs startOnce(),
 * which frees the local port, ends leftover engines, launches the new one and polls until the port
 * answers; after some failures it sweeps and tries once more. m_process is the shared state: it
 * names the engine currently held, and since any co_await may let that engine exit or be replaced,
 * handlers and loops compare it with their own engine before acting. m_log keeps the tail of the
 * output, from which failures are classified.
 */
#include "engine/singbox_process.h"

#include "engine/engine_log.h"
#include "engine/engine_texts.h"
#include "platform/engine_process.h"
#include "platform/tcp_probe.h"

#include <QCoroTimer>
#include <QFileInfo>

namespace {

// What an engine that ended by itself last said, for whoever reads the log afterwards.
void logEngineEnding(const EngineProcess& engine, const QString& output) {
    qCWarning(lcEngine).noquote() << QStringLiteral("engine (pid %1) ended by itself with exit code %2")
                                         .arg(engine.pid())
                                         .arg(engine.exitCode());
    // Only the last ten non-empty lines are logged: of 14 lines, mid(4) keeps the fifth onwards.
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype shown = 10;
    if (lines.size() > shown)
        lines = lines.mid(lines.size() - shown);
    for (const QString& line : lines)
        qCWarning(lcEngine).noquote() << "engine output:" << line.trimmed();
}

// Restores the exit callback however the stop ends.
class ExitCallbackKeeper {
public:
    // Moving the callback out leaves the slot empty, so the exit handler in launch() finds nothing
    // to call when the engine ends because of the stop. As a local of the stop() coroutine, the
    // keeper lives across its waits.
    explicit ExitCallbackKeeper(std::function<void()>& slot)
        : m_slot(slot), m_kept(std::exchange(slot, nullptr)) {}
    ~ExitCallbackKeeper() { m_slot = std::move(m_kept); }

private:
    std::function<void()>& m_slot;
    std::function<void()> m_kept;
};

// Counts a stop as running however it ends.
class StopCount {
public:
    // A count rather than a flag, so that when two stops overlap, the first to finish does not
    // make the other look finished. The exit handler reads zero as "ended by itself".
    explicit StopCount(int& running) : m_running(running) { ++m_running; }
    ~StopCount() { --m_running; }

private:
    int& m_running;
};

} // namespace

SingboxProcess::SingboxProcess(AppPaths paths, ToolRunner& tools, Timing timing)
    : m_paths(std::move(paths)), m_tools(tools), m_timing(timing),
      m_host(makeEngineHost(m_paths, tools, timing.tools)) {}

// A held engine never outlives the client that started it.
SingboxProcess::~SingboxProcess() {
    kill();
}

void SingboxProcess::kill() {
    if (!m_process)
        return;
    // The member is emptied first, and the local pointer keeps the engine alive to the end of the
    // function. Disconnecting removes the handlers that capture this object, so onExit is not
    // called, and they cannot run after the destructor. Nothing here waits for the process to end.
    const std::shared_ptr<EngineProcess> engine = std::exchange(m_process, nullptr);
    QObject::disconnect(engine.get(), nullptr, nullptr, nullptr);
    engine->kill();
}

QCoro::Task<QString> SingboxProcess::resolveBinary() {
    return m_host->findEngine();
}

QCoro::Task<std::optional<SingboxVersion>> SingboxProcess::version() {
    // The answer is kept for later calls. A non-zero exit code stores nothing, so the next call
    // asks again.
    if (!m_version) {
        const QString program = co_await resolveBinary();
        const QStringList arguments{QStringLiteral("version")};
        const ToolResult answer = co_await m_tools.run(program, arguments, m_timing.tools.engineVersion);
        if (answer.exitCode == 0)
            m_version = SingboxVersion::parse(answer.standardOutput + answer.standardError);
    }
    const std::optional<SingboxVersion> answer = m_version;
    co_return answer;
}

QCoro::Task<bool> SingboxProcess::supportsTunDnsMode() {
    const std::optional<SingboxVersion> installed = co_await version();
    if (!installed)
        co_return false;
    // Support begins with 1.14: 1.13 gives false, 1.14 and 2.0 give true. An unknown version
    // counts as unsupported.
    co_return installed->major > 1 || (installed->major == 1 && installed->minor >= 14);
}

QCoro::Task<> SingboxProcess::start(QString configPath, bool retry) {
    // With an engine already held this returns at once, and configPath is not applied.
    if (m_process)
        co_return;
    std::exception_ptr firstFailure;
    try {
        co_await startOnce(0, configPath);
        co_return;
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the failure is carried out of it and the
        // retry happens below.
        firstFailure = std::current_exception();
    }
    // Only an engine that was launched and failed is worth a second try after a sweep.
    const FailureKind kind = failureKind(firstFailure);
    // Other kinds, such as a missing permission for the adapter, go straight to the caller. A
    // failure of the second try reaches the caller too, in place of the first.
    if (!retry || (kind != FailureKind::TunnelBusy && kind != FailureKind::EngineDidNotStart))
        std::rethrow_exception(firstFailure);
    qCInfo(lcEngine).noquote() << QStringLiteral(
                                      "first start failed (%1); ending every engine and trying once more")
                                      .arg(failureKindName(firstFailure));
    co_await forceKillAllSingBox();
    co_await QCoro::sleepFor(m_timing.retryDelay);
    co_await startOnce(1, configPath);
}

QCoro::Task<> SingboxProcess::startOnce(int attempt, QString configPath) {
    co_await PortGuard::ensureMixedPortFree(*m_host, m_timing.portGuard);
    // The very first start skips the sweep and its wait when no engine is running. After a
    // recorded stop or on a retry it sweeps without asking, because the conditions are tested from
    // left to right.
    if (attempt > 0 || m_lastStopAt || co_await m_host->anyEngineRunning()) {
        co_await forceKillAllSingBox();
        co_await QCoro::sleepFor(attempt == 0 ? m_timing.sweepSettle : m_timing.retrySweepSettle);
    }
    co_await launch(configPath);
    // This copy tells whether the engine launched here is still the one held. When m_process
    // differs after a wait, the engine has exited or been taken away, and the loop must throw
    // without calling stop(), which would act on whatever is held by then.
    const std::shared_ptr<EngineProcess> engine = m_process;
    const auto deadline = std::chrono::steady_clock::now() + m_timing.readinessDeadline;
    for (;;) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (m_process != engine)
                throw startFailedError(m_log);
            // Copied before stopping, because the engine may go on writing to m_log while stop()
            // waits for it.
            const QString output = m_log;
            co_await stop(false);
            throw startFailedError(output.isEmpty() ? texts::engine::portNeverOpened : output);
        }
        if (m_process != engine)
            throw startFailedError(m_log);
        // Gives up as soon as the output shows a fatal error instead of waiting for the deadline.
        // startFailedError() looks for the same phrases and classes them as TunnelBusy, which
        // start() retries, unless the text also speaks of a refused permission.
        const QString lower = m_log.toLower();
        if (lower.contains(QLatin1String("fatal")) ||
            lower.contains(QLatin1String("configure tun interface"))) {
            co_await stop(false);
            throw startFailedError(m_log);
        }
        if (co_await tcpConnects(QStringLiteral("127.0.0.1"), PortGuard::mixedPort)) {
            // An open port is not proof enough, as the engine may still exit right after opening
            // it. It counts as started only if it is still held after this pause.
            co_await QCoro::sleepFor(m_timing.readinessConfirmation);
            if (m_process == engine)
                co_return;
            throw startFailedError(m_log);
        }
        co_await QCoro::sleepFor(m_timing.readinessProbe);
    }
}

QCoro::Task<> SingboxProcess::launch(QString configPath) {
    const QString program = co_await resolveBinary();
    // Deleted later: the last owner may let go inside the engine's own exit signal.
    const std::shared_ptr<EngineProcess> engine(new EngineProcess,
                                                [](EngineProcess* p) { p->deleteLater(); });
    // The handlers compare a raw pointer. Capturing the shared pointer in a connection that
    // belongs to the engine itself would keep the engine alive through its own connection.
    EngineProcess* const identity = engine.get();
    QObject::connect(engine.get(), &EngineProcess::output, engine.get(),
                     [this, identity](const QString& text) {
                         if (m_process.get() == identity)
                             appendOutputTail(m_log, text);
                     });
    QObject::connect(engine.get(), &EngineProcess::exited, engine.get(), [this, identity] {
        if (m_process.get() != identity)
            return;
        // Cleared before onExit runs, so the callback sees no held engine and a start() from there
        // is not turned away. If this was the last owner, deleteLater still leaves the object
        // valid for the log call below.
        m_process.reset();
        if (m_stopsRunning == 0)
            logEngineEnding(*identity, m_log);
        if (onExit)
            onExit();
    });
    const QStringList arguments{QStringLiteral("run"), QStringLiteral("-c"), configPath};
    co_await engine->start(program, arguments, QFileInfo(program).absolutePath(), m_paths.environment);
    // Held only once the start has succeeded; if it throws, m_process stays as it was. The log is
    // then emptied so that an earlier engine's output cannot decide how this one's failure is
    // classed.
    m_process = engine;
    m_log.clear();
    qCInfo(lcEngine) << "engine started, pid" << engine->pid();
}

// The words must be given in lower case, since they are compared as they stand with text already
// lowered.
bool containsAnyWord(const QString& lowerText, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (lowerText.contains(QLatin1String(word)))
            return true;
    return false;
}

void appendOutputTail(QString& tail, const QString& chunk) {
    tail += chunk;
    // Cutting to half the limit means trimming happens now and then, not with every chunk: 7900
    // characters plus 200 make 8100, of which the last 4000 stay. The cut may fall in the middle
    // of a line.
    if (tail.size() > 8000)
        tail = tail.right(4000);
}

// The order of the tests matters. A refused permission can come with "fatal" or "configure tun" in
// the same output, and must be recognized first, or start() would retry something a sweep cannot
// cure. Text that matches neither list becomes EngineDidNotStart.
StateFailure SingboxProcess::startFailedError(const QString& text) {
    // Linux refuses the TUN adapter to an engine without CAP_NET_ADMIN.
    if (containsAnyWord(text.toLower(), {"operation not permitted", "cap_net_admin"}))
        return StateFailure(texts::engine::engineDidNotStart + text, FailureKind::TunPermission);
    if (containsAnyWord(text.toLower(), {"access is denied", "configure tun", "wintun",
                                         "initialization has already been completed",
                                         "open interface take too much time", "fatal"}))
        return StateFailure(texts::engine::tunnelBusyRetrySoon + text, FailureKind::TunnelBusy);
    return StateFailure(texts::engine::engineDidNotStart + text, FailureKind::EngineDidNotStart);
}

QCoro::Task<> SingboxProcess::stop(bool settle) {
    const ExitCallbackKeeper keeper(onExit);
    const StopCount counted(m_stopsRunning);
    bool didSomething = false;
    if (const std::shared_ptr<EngineProcess> engine = m_process) {
        // The flag carries the failure out of the catch block, and the engine is then killed
        // directly.
        bool ended = true;
        try {
            co_await m_host->endEngineTree(engine->pid());
        } catch (...) {
            ended = false;
        }
        if (!ended)
            engine->kill();
        // An engine that outlasts the first wait is killed and given a second, separate limit. If
        // it survives that as well, stop() still goes on and only logs it.
        if (!co_await engine->waitForExit(m_timing.exitWait)) {
            engine->kill();
            co_await engine->waitForExit(m_timing.killExitWait);
        }
        // Normally the exit handler has already cleared this. The check covers an engine that did
        // not end, and leaves a different one alone if it has taken its place.
        if (m_process == engine)
            m_process.reset();
        if (engine->hasExited())
            qCInfo(lcEngine).noquote() << QStringLiteral("engine (pid %1) stopped with exit code %2")
                                              .arg(engine->pid())
                                              .arg(engine->exitCode());
        else
            qCWarning(lcEngine).noquote()
                << QStringLiteral("engine (pid %1) did not end when stopped").arg(engine->pid());
        didSomething = true;
    }
    // Asked even when nothing was held, so engines from elsewhere are ended too.
    if (co_await m_host->anyEngineRunning()) {
        qCInfo(lcEngine) << "other engines are running; ending them";
        co_await forceKillAllSingBox();
        didSomething = true;
    }
    try {
        co_await PortGuard::ensureMixedPortFree(*m_host, m_timing.portGuard);
    } catch (...) {
        // The port is checked again before the next start.
    }
    // A stop that found nothing to end records no time and does not wait, so a first start after
    // it can still skip its sweep.
    if (didSomething) {
        m_lastStopAt = QDateTime::currentDateTime();
        if (settle)
            co_await QCoro::sleepFor(m_timing.stopSettle);
    }
}

QCoro::Task<> SingboxProcess::forceKillAllSingBox() {
    try {
        // The time is recorded only if this succeeds. Once set, it makes the next startOnce()
        // sweep again before launching.
        co_await m_host->endAllEngines();
        m_lastStopAt = QDateTime::currentDateTime();
    } catch (...) {
        // Engines that could not be ended are left the engines to the port guard and the next start.
    }
}
