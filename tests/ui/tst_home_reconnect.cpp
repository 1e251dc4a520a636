/*
 * Checks when a reconnect runs, how many passes a burst of requests causes and what the screen
 * shows meanwhile. Most tests connect first, clear the rig's records and then ask for a reconnect
 * through changeRouting(), which is debounced, or through chooseServer() and reconnect(), which
 * are not. Holding the tunnel's start gates stops a pass halfway, so that further requests can be
 * made to arrive in the middle of it.
 */
#include "ui/home_page_state.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/home_rig.h"
#include "support/task_failure.h"

#include <QTest>

namespace {
const QString code = QStringLiteral("AAAA1111");

// Sets the flag only once the task has ended without throwing, which lets a test see whether a
// spawned request is still pending. The flag is held by reference and must outlive the task.
QCoro::Task<> markDone(QCoro::Task<> task, bool& done) {
    co_await std::move(task);
    done = true;
}

void connectNow(HomeRig& rig) {
    rig.home->pressPower();
    QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
    // Forgets the connect's own start, so a count of one in the tests means one reconnect.
    rig.forget();
}
} // namespace

class HomeReconnectTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void routingChangesInQuickSuccessionGiveOneReconnect() {
        // A debounce long enough that the gaps below stay inside it on a busy machine.
        HomeRig::Options options;
        options.timing.reconnectDebounce = std::chrono::milliseconds(400);
        HomeRig rig(options);
        rig.startLoggedIn(HomeRig::profile(code));
        connectNow(rig);
        RoutingState routing = rig.home->routing();
        for (const QString& preset : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            // Changes come at about 50, 100 and 150 ms, so the first and the last lie some 100 ms
            // apart, well inside the 400 ms debounce.
            QTest::qWait(50);
            routing.alwaysPresets.insert(preset);
            waitForTask(rig.home->changeRouting(routing));
        }
        QVERIFY(rig.tunnel->starts.isEmpty()); // still within the debounce
        QTRY_COMPARE(rig.tunnel->starts.size(), 1);
        QTRY_COMPARE(rig.view(), QStringLiteral("connected|Подключено|Сервер 1"));
        // Longer than the debounce, so a second reconnect still queued by one of the three changes
        // would show up in the count.
        QTest::qWait(500);
        QCOMPARE(rig.tunnel->starts.size(), 1);
        QCOMPARE(rig.tunnel->starts.first().presets, rig.home->routing().alwaysPresets);
        // The routing changes themselves leave the view as it was; only the reconnect changes it.
        QCOMPARE(rig.views, (QStringList{QStringLiteral("connecting|Переподключение…|Сервер 1"),
                                         QStringLiteral("connected|Подключено|Сервер 1")}));
        // A reconnect asks the service nothing and stores the routing.
        QVERIFY(rig.service->fetches.isEmpty());
        QCOMPARE(rig.prefs.textList(QStringLiteral("routing_always_presets")),
                 std::optional<QStringList>(rig.home->routing().alwaysPresets.sorted()));
    }

    // Requests during a running pass: one further pass serves them all, and each completes only after it.
    void requestsDuringAPassAreServedByOneFurtherPass() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        connectNow(rig);
        // Stays on for the whole test, so the second pass stops at the gate too and the flags can
        // be read while it is held.
        rig.tunnel->startGates.hold = true;
        bool firstDone = false;
        spawn(markDone(rig.home->reconnect(), firstDone));
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 1);
        bool done[4] = {false, false, false, false};
        for (bool& flag : done)
            spawn(markDone(rig.home->reconnect(), flag));
        rig.tunnel->startGates.next()->open();
        // A start is recorded before it waits at its gate, so two starts mean that the first pass
        // is over and the further one under way. Even the request that began the run is not done
        // yet.
        QTRY_COMPARE(rig.tunnel->starts.size(), 2);
        QVERIFY(!firstDone);
        for (bool flag : done)
            QVERIFY(!flag);
        rig.tunnel->startGates.next()->open();
        QTRY_VERIFY(firstDone);
        for (bool flag : done)
            QVERIFY(flag);
        // Leaves room for a third pass, which must not come: five requests are served by two
        // starts.
        QTest::qWait(10);
        QCOMPARE(rig.tunnel->starts.size(), 2);
        QCOMPARE(rig.home->state(), VpnUiState::Connected);
    }

    void runnerPassesAFailureToTheRequestThatStartedTheRun() {
        int passes = 0;
        ExclusiveRunner runner([&]() -> QCoro::Task<> {
            ++passes;
            throw std::runtime_error("pass failed");
            // Never reached, but it makes the lambda a coroutine, so the exception travels through
            // the returned task instead of leaving the call itself.
            co_return;
        });
        QCOMPARE(failureOf(runner.run()), QStringLiteral("pass failed"));
        QVERIFY(!runner.isRunning());
        // A failed pass must not leave the runner marked as running; the second run() therefore
        // makes a pass of its own, which brings the count to two.
        QCOMPARE(failureOf(runner.run()), QStringLiteral("pass failed"));
        QCOMPARE(passes, 2);
    }

    void reconnectWhileIdleOrFailedDoesNothing_data() {
        QTest::addColumn<bool>("failedBefore");
        QTest::newRow("idle") << false;
        QTest::newRow("failed") << true;
    }
    void reconnectWhileIdleOrFailedDoesNothing() {
        QFETCH(bool, failedBefore);
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        if (failedBefore) {
            rig.tunnel->startFailure = QStringLiteral("нет");
            rig.home->pressPower();
            QTRY_COMPARE(rig.home->state(), VpnUiState::Failed);
            // Without the failure a start would now succeed, so a reconnect wrongly attempted from
            // the failed state would show in the journal and the views.
            rig.tunnel->startFailure.reset();
        }
        rig.forget();
        const quint64 generation = rig.home->connection().connectGen();
        waitForTask(rig.home->reconnect());
        QVERIFY(rig.journal.isEmpty());
        QVERIFY(rig.views.isEmpty());
        // An unchanged number shows that the request was dropped before a new attempt was even
        // counted.
        QCOMPARE(rig.home->connection().connectGen(), generation);
    }

    // With the last preset gone the debounced reconnect stops the tunnel, finds nothing to route
    // and never reaches a start. The reason appears in the view only, unlike an engine failure,
    // which also raises a message.
    void reconnectWithNothingToRouteFailsWithoutMessage() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        connectNow(rig);
        RoutingState routing = rig.home->routing();
        routing.alwaysPresets.clear();
        waitForTask(rig.home->changeRouting(routing));
        QTRY_COMPARE(rig.view(), QStringLiteral("failed|Нет связи|Нет правил «всегда через VPN»"));
        QVERIFY(rig.messages.isEmpty());
        QCOMPARE(rig.journal.first(), QStringLiteral("tunnel stop"));
        QVERIFY(!rig.tunnel->running);
        QVERIFY(rig.tunnel->starts.isEmpty());
    }

    void reconnectFailureIsShown() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        connectNow(rig);
        rig.tunnel->startFailure = QStringLiteral("Движок не запустился");
        waitForTask(rig.home->reconnect());
        QCOMPARE(rig.view(), QStringLiteral("failed|Нет связи|Bad state: Движок не запустился"));
        QCOMPARE(rig.messages, QStringList{QStringLiteral("Bad state: Движок не запустился")});
        // A failed reconnect ends the session, so its start time must be gone.
        QVERIFY(!rig.home->connection().sessionStart());
    }

    void choosingAServerStoresItAndReconnectsAtOnce() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        connectNow(rig);
        waitForTask(rig.home->chooseServer(QStringLiteral("s3")));
        QCOMPARE(rig.prefs.text(QStringLiteral("selected_endpoint_id")),
                 std::optional<QString>(QStringLiteral("s3")));
        // Needs no polling: the task of chooseServer() ends only after the reconnect, with no
        // debounce in between.
        QCOMPARE(rig.tunnel->starts.size(), 1);
        QCOMPARE(rig.tunnel->starts.first().endpoint.id, QStringLiteral("s3"));
        // The new server's title appears first, while the state is still connected, and only then
        // does the reconnect begin.
        QCOMPARE(rig.views, (QStringList{QStringLiteral("connected|Подключено|Сервер 3"),
                                         QStringLiteral("connecting|Переподключение…|Сервер 3"),
                                         QStringLiteral("connected|Подключено|Сервер 3")}));
    }

    // A reconnect pass overtakes a connect that is still running.
    void aReconnectPassOvertakesARunningConnect() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        rig.tunnel->startGates.hold = true;
        rig.home->pressPower();
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 1);
        spawn(rig.home->reconnect());
        // Two waiters mean that the pass began its own start without waiting for the connect's to
        // finish.
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 2);
        rig.tunnel->startGates.next()->open(); // the connect's start, overtaken
        QTest::qWait(10);
        // The overtaken connect has its start answered here, yet it must not turn the view to
        // connected while the pass is still held.
        QCOMPARE(rig.home->status(), QStringLiteral("Переподключение…"));
        rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.view(), QStringLiteral("connected|Подключено|Сервер 1"));
        // Presence is started once, so the overtaken connect did not start it in addition to the
        // pass.
        QCOMPARE(rig.journal.count(QStringLiteral("presence start AAAA1111")), 1);
    }
};

QTEST_GUILESS_MAIN(HomeReconnectTest)
#include "tst_home_reconnect.moc"
