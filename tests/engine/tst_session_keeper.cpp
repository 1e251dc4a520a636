/*
 * Checks how SessionKeeper reacts to a lost session: which servers it restarts and in what order,
 * when it gives up, and how network changes, a wake-up or a release steer it. A KeeperRig puts
 * hooks over plain fields in place of the engine. A test calls keep(), then either clears up and
 * calls engineEnded, or marks a server silent and lets a probe find that out. The hooks append to
 * one journal, so comparing it checks content and order together. Waits are cut to milliseconds
 * but need a running event loop, hence the QTRY and qWait calls.
 */
#include "core/failure.h"
#include "engine/engine_texts.h"
#include "engine/session_keeper.h"
#include "support/fake_system_events.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

KivEndpoint server(const QString& id) {
    KivEndpoint endpoint;
    endpoint.id = id;
    endpoint.title = QStringLiteral("Сервер ") + id;
    return endpoint;
}

// The keeper over scripted hooks: which servers fail to start, which are up but silent, their connect
// times; every report is written to one journal ("lost: …", "restart s1", "switched s2", "gave up: …").
struct KeeperRig {
    // The hooks capture this, so a rig must stay where it was built: moving it would leave them
    // pointing at the old place.
    KeeperRig() {
        SessionKeeperTiming timing;
        // Three waits, 120 ms in all. stableAfter is far longer than these tests are meant to
        // take, so no server stays up long enough to have its restarts forgotten.
        timing.backoff = {20ms, 40ms, 60ms};
        timing.probeEvery = 100ms;
        timing.probeRetry = 20ms;
        timing.stableAfter = 10s;
        SessionKeeper::Hooks hooks;
        hooks.restart = [this](KivEndpoint endpoint) -> QCoro::Task<> {
            // Written before the failure check, so a start that throws still appears in the
            // journal and is counted by restarts().
            journal << QStringLiteral("restart ") + endpoint.id;
            if (startFailing.contains(endpoint.id))
                throw StateFailure(QStringLiteral("sing-box не запустился"));
            up = endpoint.id;
            co_return;
        };
        hooks.probe = [this]() -> QCoro::Task<bool> {
            // Counted on entry, so a failing probe counts too. The answer is true only while a
            // server is up and not silent: a silent server starts well and fails here.
            ++probes;
            co_return !up.isEmpty() && !silent.contains(up);
        };
        hooks.measure = [this](QList<KivEndpoint> servers) -> QCoro::Task<SessionKeeper::Latencies> {
            SessionKeeper::Latencies measured;
            // One result per server, in the order given. s1 is not in the map, so value() gives an
            // empty optional for it.
            for (const KivEndpoint& endpoint : servers)
                measured.append(latencies.value(endpoint.id));
            co_return measured;
        };
        hooks.lost = [this](const QString& reason) { journal << QStringLiteral("lost: ") + reason; };
        hooks.progress = [this](const QString& detail) { progress << detail; };
        hooks.recovered = [this](const KivEndpoint& now, const std::optional<KivEndpoint>& replaced) {
            journal << (replaced ? QStringLiteral("switched %1 -> %2").arg(replaced->id, now.id)
                                 : QStringLiteral("back on ") + now.id);
        };
        hooks.gaveUp = [this](const QString& failure) { journal << QStringLiteral("gave up: ") + failure; };
        keeper = std::make_unique<SessionKeeper>(events, std::move(hooks), timing);
    }

    // up has to name s1 before the keeping starts, or the first probe would find nothing up and
    // fail.
    void keep() {
        up = QStringLiteral("s1");
        keeper->keep({server("s1"), server("s2"), server("s3")}, server("s1"));
    }
    int restarts() const { return int(journal.filter(QStringLiteral("restart ")).size()); }

    FakeSystemEvents events;
    QStringList journal;
    QStringList progress;
    QSet<QString> startFailing;
    QSet<QString> silent;
    QMap<QString, std::optional<std::chrono::milliseconds>> latencies{{QStringLiteral("s2"), 80ms},
                                                                      {QStringLiteral("s3"), 30ms}};
    QString up;
    int probes = 0;
    // Declared last so that it is destroyed first: its hooks write to the fields above.
    std::unique_ptr<SessionKeeper> keeper;
};

} // namespace

class SessionKeeperTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What a lost session leads to, by what went wrong. Servers are tried nearest first (s3 answers in
    // 30 ms, s2 in 80 ms); an engine that dies at every start is started three times on each server.
    void recovery_data() {
        QTest::addColumn<QString>("incident");
        QTest::addColumn<QStringList>("startFailing");
        QTest::addColumn<QStringList>("silent");
        QTest::addColumn<QStringList>("expected");
        // The test hands engineEnded two lines, "INFO started" and the FATAL one. Expecting the
        // text made from the FATAL line alone checks that the other line is left out.
        const QString ended = texts::engine::engineEnded(QStringLiteral("FATAL[0000] panic"));
        const QString notStarted = failureText(StateFailure(QStringLiteral("sing-box не запустился")));
        const QString silent = texts::engine::serverSilent;
        QTest::newRow("engine killed") << "engine" << QStringList() << QStringList()
                                       << QStringList{"lost: " + ended, "restart s1", "back on s1"};
        // Nine failed starts: three on s1, the session's own server, then three on s3 and three on
        // s2. The text of the start failure closes the journal.
        QTest::newRow("crash loop") << "engine" << QStringList{"s1", "s2", "s3"} << QStringList()
                                    << QStringList{"lost: " + ended,
                                                   "restart s1",
                                                   "restart s1",
                                                   "restart s1",
                                                   "restart s3",
                                                   "restart s3",
                                                   "restart s3",
                                                   "restart s2",
                                                   "restart s2",
                                                   "restart s2",
                                                   "gave up: " + notStarted};
        QTest::newRow("crash loop on the session's server only")
            << "engine" << QStringList{"s1"} << QStringList()
            << QStringList{"lost: " + ended, "restart s1", "restart s1",
                           "restart s1",     "restart s3", "switched s1 -> s3"};
        // A start that succeeds but is followed by a failing probe is not repeated on the same
        // server: s1 gets one restart, then s3 has its turn.
        QTest::newRow("probe failing on one server")
            << "probe" << QStringList() << QStringList{"s1"}
            << QStringList{"lost: " + silent, "restart s1", "restart s3", "switched s1 -> s3"};
        QTest::newRow("probe failing everywhere")
            << "probe" << QStringList() << QStringList{"s1", "s2", "s3"}
            << QStringList{"lost: " + silent, "restart s1", "restart s3", "restart s2", "gave up: " + silent};
    }
    void recovery() {
        QFETCH(QString, incident);
        QFETCH(QStringList, startFailing);
        QFETCH(QStringList, silent);
        QFETCH(QStringList, expected);
        KeeperRig rig;
        rig.startFailing = QSet<QString>(startFailing.begin(), startFailing.end());
        rig.silent = QSet<QString>(silent.begin(), silent.end());
        rig.keep();
        // A probe incident needs no call: s1 is silent from the beginning, and the probing begun
        // by keep() finds it.
        if (incident == QLatin1String("engine")) {
            rig.up.clear();
            rig.keeper->engineEnded(
                texts::engine::engineEnded(QStringLiteral("INFO started\nFATAL[0000] panic\n")));
        }
        // Waits for any of the three closing entries, not for the expected journal, so that a
        // wrong outcome shows up in the comparison below and not as a timeout.
        const auto over = [&rig] {
            const QString last = rig.journal.isEmpty() ? QString() : rig.journal.last();
            return last.startsWith(QLatin1String("gave up")) || last.startsWith(QLatin1String("back on")) ||
                   last.startsWith(QLatin1String("switched"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(over(), 5000);
        QCOMPARE(rig.journal, expected);
        // Giving up also ends the keeping; after a recovery, on the old server or a new one, the
        // keeper goes on.
        QCOMPARE(rig.keeper->keeping(), !expected.last().startsWith(QLatin1String("gave up")));
        QVERIFY(!rig.keeper->recovering());
    }

    // Three restarts in a row at most on one server, counted across incidents until it stays up.
    void restartsInARowCountAcrossIncidents() {
        KeeperRig rig;
        rig.keep();
        // Each round is a loss followed by one successful restart on s1, which together use up its
        // three.
        for (int incident = 0; incident < 3; ++incident) {
            rig.up.clear();
            rig.keeper->engineEnded(QStringLiteral("ended"));
            // value() gives an empty string for index -1, so an empty journal does no harm. From
            // the second round on, this relies on engineEnded writing "lost: ended" before it
            // returns; otherwise the earlier "back on s1" would satisfy it.
            QTRY_COMPARE(rig.journal.value(rig.journal.size() - 1), QStringLiteral("back on s1"));
        }
        rig.up.clear();
        rig.keeper->engineEnded(QStringLiteral("ended"));
        QTRY_COMPARE(rig.journal.value(rig.journal.size() - 1), QStringLiteral("switched s1 -> s3"));
        // Three restarts on s1 and one on s3: the fourth loss goes to s3 without another try on
        // s1.
        QCOMPARE(rig.restarts(), 4);
    }

    // While the network is down the session waits and spends nothing; its return goes on at once.
    void theNetworkDownThenUp() {
        KeeperRig rig;
        rig.keep();
        rig.events.setNetwork(false);
        rig.up.clear();
        rig.keeper->engineEnded(QStringLiteral("ended"));
        QTRY_COMPARE(rig.progress, QStringList{texts::engine::waitingForNetwork});
        // Longer than the three backoff waits together (20 + 40 + 60 = 120 ms), so a restart that
        // ignored the network would have shown by now.
        QTest::qWait(200);
        QCOMPARE(rig.restarts(), 0);
        QVERIFY(rig.keeper->recovering());
        rig.events.setNetwork(true);
        QTRY_COMPARE(rig.journal.value(rig.journal.size() - 1), QStringLiteral("back on s1"));
        QCOMPARE(rig.restarts(), 1);
    }

    // A probe that fails while the network is gone does not count; the network's return probes at once.
    void probesWaitForTheNetwork() {
        KeeperRig rig;
        rig.keep();
        QTRY_COMPARE(rig.probes, 1);
        rig.events.setNetwork(false);
        // From here a probe would fail, and 300 ms covers about three probe periods; the count
        // staying at 1 shows that none runs. s1 answers again before the network returns, so the
        // journal stays empty.
        rig.silent.insert(QStringLiteral("s1"));
        QTest::qWait(300);
        QCOMPARE(rig.probes, 1);
        rig.silent.clear();
        rig.events.setNetwork(true);
        // Compared without waiting: setNetwork has to start the probe before it returns.
        QCOMPARE(rig.probes, 2);
        QCOMPARE(rig.journal, QStringList());
    }

    // A wake-up probes at once, long before the next probe is due.
    void aWakeUpProbesAtOnce() {
        KeeperRig rig;
        rig.keep();
        QTRY_COMPARE(rig.probes, 1);
        rig.events.wake();
        // No QTRY here, as waiting would let the regular probe after 100 ms satisfy the check.
        QCOMPARE(rig.probes, 2);
    }

    // Whoever takes over ends a wait under way at once: no restart follows it.
    void releaseDuringABackoffEndsIt() {
        KeeperRig rig;
        rig.keep();
        rig.up.clear();
        rig.keeper->engineEnded(QStringLiteral("ended"));
        QVERIFY(rig.keeper->recovering());
        rig.keeper->release();
        QVERIFY(!rig.keeper->keeping());
        QVERIFY(!rig.keeper->recovering());
        // Well past the first backoff of 20 ms. The journal then holds the loss alone: a release
        // reports neither a recovery nor giving up.
        QTest::qWait(150);
        QCOMPARE(rig.restarts(), 0);
        QCOMPARE(rig.journal, QStringList{QStringLiteral("lost: ended")});
    }
};

QTEST_GUILESS_MAIN(SessionKeeperTest)
#include "tst_session_keeper.moc"
