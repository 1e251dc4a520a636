#pragma once

#include "engine/health_probe.h"
#include "model/kiv_profile.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SystemEvents;

struct SessionKeeperTiming {
    // The waits before the restarts on one server, in a row: as many restarts as waits.
    std::vector<std::chrono::milliseconds> backoff{std::chrono::seconds(1), std::chrono::seconds(2),
                                                   std::chrono::seconds(4)};
    // A session that answers is asked again this much later; one that did not, this soon (or at the
    // regular time, when that is sooner).
    std::chrono::milliseconds probeEvery{30000};
    std::chrono::milliseconds probeRetry{5000};
    // The delay test through the tunnel, its address and its limit.
    HealthProbe probe{.probeUrl = QStringLiteral("https://www.gstatic.com/generate_204")};
    // Up this long, the session's server has its restarts again.
    std::chrono::milliseconds stableAfter{60000};
    // The probe's timer this much later than due by the wall clock: the machine slept meanwhile.
    std::chrono::milliseconds lateness{15000};
};

// Keeps a live session alive: after the engine ends by itself, or the session stops carrying traffic,
// it restarts the engine, moves to another server, or gives up, and tells whoever holds the tunnel (the
// main screen's connection, kivctl up) what happens. It decides; the holder brings the tunnel up and down
// through its hooks, and ends the keeping with release() whenever the user takes over.
//
// - The engine ends by itself: restarts on the same server after waits of 1, 2 and 4 s (three restarts in
//   a row at most: the waits give a busy adapter its time, so each restart starts the engine once), then
//   on the profile's other servers, nearest first by a fresh measurement (unreachable last), three
//   restarts each, then gives up with the last failure.
// - The session carries no traffic: the delay test through the tunnel fails twice in a row (it runs right
//   after the tunnel comes up, then every 30 s, and at once after a wake-up or when the network returns).
//   One restart on the same server; if the test still fails, the other servers as above. A server that
//   comes up but does not answer gets no second restart.
// - While the network is down nothing is spent: probes do not count and restarts wait until it returns.
class SessionKeeper : public QObject {
    Q_OBJECT
public:
    using Latencies = QList<std::optional<std::chrono::milliseconds>>;
    struct Hooks {
        // Takes a held engine down and starts it on the server once; throws a failure for the user.
        std::function<QCoro::Task<>(KivEndpoint)> restart;
        // The delay test through the tunnel: true when the session answers.
        std::function<QCoro::Task<bool>()> probe;
        // The servers' connect times, in their order; none for a server that did not answer.
        std::function<QCoro::Task<Latencies>(QList<KivEndpoint>)> measure;
        // The session is lost, and why; the recovery begins.
        std::function<void(const QString& reason)> lost;
        // What the recovery is waiting for or what its last step met.
        std::function<void(const QString& detail)> progress;
        // The session is back: on another server when `replaced` names the one that did not answer.
        std::function<void(const KivEndpoint& server, const std::optional<KivEndpoint>& replaced)> recovered;
        // No server brought the session back.
        std::function<void(const QString& lastFailure)> gaveUp;
    };

    SessionKeeper(SystemEvents& events, Hooks hooks, SessionKeeperTiming timing = {});
    ~SessionKeeper() override;

    // The tunnel is up on `server`; `servers` are those a recovery may move to (the profile's normal ones).
    void keep(QList<KivEndpoint> servers, KivEndpoint server);
    // Someone else takes over: a press of the power button, a disconnect, another key, exit. Nothing more
    // is done, and a wait under way ends at once.
    void release();
    // The engine ended by itself; `failure` says how, for the user.
    void engineEnded(const QString& failure);

    bool keeping() const { return m_run != nullptr; }
    bool recovering() const { return m_recovering; }

private:
    struct Run;

    void probeSoon(std::chrono::milliseconds delay);
    void probeNow();
    void machineWoke();
    QCoro::Task<> probeOnce(std::shared_ptr<Run> run);
    QCoro::Task<> recover(std::shared_ptr<Run> run, bool engineEnded, QString reason);
    // Whether the session answers after a restart: two tries. False also when released meanwhile.
    QCoro::Task<bool> answersAfterRestart(std::shared_ptr<Run> run);
    // True once the network is reachable; false when released first.
    QCoro::Task<bool> networkReachable(std::shared_ptr<Run> run);
    QCoro::Task<QList<KivEndpoint>> othersNearestFirst(std::shared_ptr<Run> run);
    void markUp();

    SystemEvents& m_events;
    Hooks m_hooks;
    SessionKeeperTiming m_timing;
    std::shared_ptr<Run> m_run;
    QList<KivEndpoint> m_servers;
    KivEndpoint m_server;
    QTimer m_probeTimer;
    qint64 m_probeDueAt = 0;
    bool m_probing = false;
    bool m_recovering = false;
    int m_failedProbes = 0;
    // Restarts on the session's server since it last stayed up for stableAfter.
    std::size_t m_restartsInRow = 0;
    QDateTime m_upSince;
};
