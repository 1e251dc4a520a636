/*
 * Watches a running session by probing it on a timer and brings it back when the engine ends or
 * the server falls silent. Each keeping has its own run object, which its coroutines hold and
 * check after their waits, so a released session's coroutines stop without touching the next one.
 * A recovery restarts the session's server first and then tries the others, nearest first,
 * reporting through the hooks. While it runs, ordinary probes and engine endings are ignored. It
 * finishes with the session up again, with the run released by the caller, or by giving up.
 */
#include "engine/session_keeper.h"

#include "core/failure.h"
#include "core/spawn.h"
#include "engine/engine_log.h"
#include "engine/engine_texts.h"
#include "platform/event_latch.h"
#include "platform/system_events.h"

#include <algorithm>
#include <numeric>

// One keeping, from keep() to release(): the waits of its coroutines end when it is released.
struct SessionKeeper::Run {
    EventLatch released;
    bool over() const { return released.isSet(); }
};

SessionKeeper::SessionKeeper(SystemEvents& events, Hooks hooks, SessionKeeperTiming timing)
    : m_events(events), m_hooks(std::move(hooks)), m_timing(std::move(timing)) {
    // The retry after a failed probe must not come later than an ordinary probe would.
    m_timing.probeRetry = std::min(m_timing.probeRetry, m_timing.probeEvery);
    m_probeTimer.setSingleShot(true);
    connect(&m_probeTimer, &QTimer::timeout, this, [this] {
        // Compared by the wall clock, which moves on while the machine sleeps. A probe due at
        // 12:00:00 that fires at 12:05:00 is 300 s late, and beyond the allowed lateness that is
        // treated as a wake-up.
        const qint64 late = QDateTime::currentMSecsSinceEpoch() - m_probeDueAt;
        if (late > m_timing.lateness.count()) {
            qCInfo(lcEngine) << "the probe's timer came" << late / 1000 << "s late: the machine slept";
            machineWoke();
            return;
        }
        probeNow();
    });
    connect(&m_events, &SystemEvents::resumed, this, &SessionKeeper::machineWoke);
    connect(&m_events, &SystemEvents::onlineChanged, this, [this](bool online) {
        if (online)
            probeNow();
    });
}

SessionKeeper::~SessionKeeper() {
    release();
}

void SessionKeeper::keep(QList<KivEndpoint> servers, KivEndpoint server) {
    // Ends the previous keeping first, so its coroutines see their own run as over before the
    // members are replaced.
    release();
    m_run = std::make_shared<Run>();
    m_servers = std::move(servers);
    m_server = std::move(server);
    m_restartsInRow = 0;
    markUp();
}

void SessionKeeper::release() {
    m_probeTimer.stop();
    m_recovering = false;
    // m_run is emptied before the latch is set, so code resumed by the latch already finds no
    // current run; the local pointer keeps the latch alive meanwhile.
    if (const std::shared_ptr<Run> run = std::exchange(m_run, nullptr))
        run->released.set();
}

void SessionKeeper::engineEnded(const QString& failure) {
    // A recovery's own restarts end engines too; their outcome is the recovery's to judge.
    if (!m_run || m_recovering)
        return;
    spawn(recover(m_run, true, failure), QStringLiteral("session recovery"));
}

void SessionKeeper::markUp() {
    m_recovering = false;
    m_failedProbes = 0;
    m_upSince = QDateTime::currentDateTimeUtc();
    probeNow();
}

void SessionKeeper::probeSoon(std::chrono::milliseconds delay) {
    // Remembered so that the timer's handler can tell how late it came.
    m_probeDueAt = QDateTime::currentMSecsSinceEpoch() + delay.count();
    m_probeTimer.start(delay);
}

void SessionKeeper::probeNow() {
    if (!m_run || m_recovering || m_probing)
        return;
    m_probeTimer.stop();
    spawn(probeOnce(m_run), QStringLiteral("session probe"));
}

// After a sleep the restarts in a row start afresh: what failed before it is another incident.
void SessionKeeper::machineWoke() {
    m_restartsInRow = 0;
    probeNow();
}

QCoro::Task<> SessionKeeper::probeOnce(std::shared_ptr<Run> run) {
    // Without a network a failed probe says nothing of the session; the network's return probes again.
    if (!m_events.online())
        co_return;
    m_probing = true;
    const bool answered = co_await m_hooks.probe();
    m_probing = false;
    // The session may have been released, or its engine may have ended, while the probe was under
    // way; in both cases this result no longer counts.
    if (run->over() || m_recovering)
        co_return;
    if (answered) {
        m_failedProbes = 0;
        // One good answer is not enough to forget earlier restarts: the session must have been up
        // for stableAfter, or a server whose engine keeps ending would start from the first
        // backoff step each time.
        if (m_upSince.msecsTo(QDateTime::currentDateTimeUtc()) >= m_timing.stableAfter.count())
            m_restartsInRow = 0;
        probeSoon(m_timing.probeEvery);
        co_return;
    }
    // The network went away during the probe, so the failure is not counted and no timer is set;
    // the network's return probes again.
    if (!m_events.online())
        co_return;
    // The first failure makes the count 1 and asks again after probeRetry; a second in a row makes
    // it 2 and starts the recovery. A good answer in between sets it back to 0.
    if (++m_failedProbes < 2) {
        probeSoon(m_timing.probeRetry);
        co_return;
    }
    co_await recover(run, false, texts::engine::serverSilent);
}

QCoro::Task<> SessionKeeper::recover(std::shared_ptr<Run> run, bool engineEnded, QString reason) {
    m_recovering = true;
    m_probeTimer.stop();
    qCInfo(lcEngine).noquote() << "session lost on server" << m_server.id
                               << (engineEnded ? "(the engine ended);" : "(no answer through the tunnel);")
                               << "recovering";
    m_hooks.lost(reason);
    QString lastFailure = reason;
    // Copied because m_server is replaced on success, while the hook still has to learn which
    // server was lost.
    const KivEndpoint lostOn = m_server;
    QList<KivEndpoint> candidates{lostOn};
    bool othersAdded = false;
    // The list grows inside the loop, so it is walked by index, and the current server is a copy
    // that an append cannot invalidate.
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        const KivEndpoint server = candidates.at(index);
        const bool sessionServer = index == 0;
        // A server that ended its engine keeps counting its restarts in a row; one that stopped answering
        // is restarted once.
        const std::size_t allowed = sessionServer && !engineEnded ? 1 : m_timing.backoff.size();
        // With three backoff steps and one restart already in the row, an ended engine gets steps
        // 1 and 2; with three in the row it gets none and the other servers follow at once. Other
        // servers start from step 0.
        for (std::size_t step = sessionServer && engineEnded ? m_restartsInRow : 0; step < allowed; ++step) {
            // Both waits end early when the run is released, and then nothing more may be
            // restarted or reported.
            if (!co_await networkReachable(run) || co_await run->released.wait(m_timing.backoff.at(step)))
                co_return;
            // Counted before the outcome is known, and kept after a success on the same server, so
            // that the next ending continues the row.
            if (sessionServer)
                ++m_restartsInRow;
            qCInfo(lcEngine).noquote() << "restart" << step + 1 << "on server" << server.id;
            std::exception_ptr failure;
            try {
                co_await m_hooks.restart(server);
            } catch (...) {
                failure = std::current_exception();
            }
            if (run->over())
                co_return;
            if (failure) {
                lastFailure = failureText(failure);
                m_hooks.progress(lastFailure);
                // The engine did not come up, so the same server is tried again after the next
                // backoff step, if one is left.
                continue;
            }
            if (co_await answersAfterRestart(run)) {
                m_server = server;
                if (!sessionServer)
                    m_restartsInRow = 0;
                qCInfo(lcEngine).noquote() << "session back on server" << server.id;
                // Clears the recovering state before the hook runs, so the hook finds the keeper
                // in its ordinary state.
                markUp();
                m_hooks.recovered(server, sessionServer ? std::nullopt : std::optional<KivEndpoint>(lostOn));
                co_return;
            }
            if (run->over())
                co_return;
            lastFailure = texts::engine::serverSilent;
            m_hooks.progress(lastFailure);
            // The engine runs but the server is silent, and another restart on it is not tried:
            // the next candidate follows.
            break;
        }
        // The others are measured only once the session's own server has failed, and only once per
        // recovery.
        if (!othersAdded) {
            othersAdded = true;
            candidates += co_await othersNearestFirst(run);
            if (run->over())
                co_return;
        }
    }
    qCWarning(lcEngine) << "no server brought the session back; giving up";
    // Released before the hook is called, so a new keep made from within the hook is not undone
    // here.
    release();
    m_hooks.gaveUp(lastFailure);
}

// Gives a restarted session two probes, the second after probeRetry. False can also mean that the
// run is over, so the caller checks that separately.
QCoro::Task<bool> SessionKeeper::answersAfterRestart(std::shared_ptr<Run> run) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!co_await networkReachable(run))
            co_return false;
        if (attempt > 0 && co_await run->released.wait(m_timing.probeRetry))
            co_return false;
        if (co_await m_hooks.probe())
            co_return !run->over();
        if (run->over())
            co_return false;
    }
    co_return false;
}

QCoro::Task<bool> SessionKeeper::networkReachable(std::shared_ptr<Run> run) {
    if (m_events.online() || run->over())
        co_return !run->over();
    qCInfo(lcEngine) << "waiting for the network before the next step";
    m_hooks.progress(texts::engine::waitingForNetwork);
    // Fires on whichever comes first, the network's return or the release, so a release does not
    // leave the coroutine waiting for a network. The result then tells the two apart.
    EventLatch returned;
    const QMetaObject::Connection online =
        connect(&m_events, &SystemEvents::onlineChanged, &returned, [&returned](bool isOnline) {
            if (isOnline)
                returned.set();
        });
    const QMetaObject::Connection released =
        connect(&run->released, &EventLatch::fired, &returned, [&returned] { returned.set(); });
    co_await returned.wait();
    disconnect(online);
    disconnect(released);
    co_return !run->over();
}

QCoro::Task<QList<KivEndpoint>> SessionKeeper::othersNearestFirst(std::shared_ptr<Run> run) {
    QList<KivEndpoint> others;
    for (const KivEndpoint& server : std::as_const(m_servers))
        if (server.id != m_server.id)
            others.append(server);
    if (others.isEmpty() || !m_hooks.measure)
        co_return others;
    const Latencies latencies = co_await m_hooks.measure(others);
    // Latencies are matched to servers by position, so a list of another length is unusable and
    // the profile's order stands.
    if (run->over() || latencies.size() != others.size())
        co_return others;
    QList<qsizetype> order(others.size());
    std::iota(order.begin(), order.end(), 0);
    // Unreachable last; among the rest the nearest first; ties keep the profile's order.
    std::stable_sort(order.begin(), order.end(), [&latencies](qsizetype a, qsizetype b) {
        // For latencies 80, none and 30 the order becomes third, first, second.
        const auto& left = latencies.at(a);
        const auto& right = latencies.at(b);
        if (left.has_value() != right.has_value())
            return left.has_value();
        return left && *left < *right;
    });
    QList<KivEndpoint> sorted;
    for (const qsizetype index : order)
        sorted.append(others.at(index));
    co_return sorted;
}
