/*
 * Drives the offer of another server that the home page makes when a connect takes too long: first
 * the bare choice of server from a profile, then the whole course through a rig whose tunnel
 * starts can be held. While startGates.hold is set, a start stays pending until the test takes it
 * with next() and opens it, so the test decides how long an attempt hangs. State changes arrive
 * through the event loop and are polled with the QTRY macros. Where something must not happen, the
 * test first waits past the offer time, since an early check would pass for lack of time.
 */
#include "ui/failover.h"
#include "ui/home_page_state.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/home_rig.h"
#include "support/task_failure.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString code = QStringLiteral("AAAA1111");

// Waits clearly longer than the shortened offer time.
void waitPastOffer() {
    // qWait keeps processing events, so whatever would raise the offer can still run during the
    // wait.
    QTest::qWait(int(HomeRig::shortTiming().failoverOffer.count()) * 2);
}
} // namespace

class HomeFailoverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alternateEndpoint_data() {
        QTest::addColumn<QStringList>("servers"); // ids; a leading "+" marks an advanced server
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("one server") << QStringList{QStringLiteral("a")} << QString() << QString();
        QTest::newRow("first selected")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
            << QStringLiteral("a") << QStringLiteral("b");
        // The choice does not only look forward from the selected server: with the last one
        // selected, the first is offered.
        QTest::newRow("second selected") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                         << QStringLiteral("b") << QStringLiteral("a");
        QTest::newRow("advanced ones never offered")
            << QStringList{QStringLiteral("a"), QStringLiteral("+x")} << QStringLiteral("a") << QString();
        // Were x itself taken as the server in use, a would be the first other one. The expected b
        // means that a, the first server that is not advanced, stands in for it and is passed
        // over.
        QTest::newRow("advanced selection counts as the primary")
            << QStringList{QStringLiteral("+x"), QStringLiteral("a"), QStringLiteral("b")}
            << QStringLiteral("x") << QStringLiteral("b");
    }
    void alternateEndpoint() {
        QFETCH(QStringList, servers);
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        KivProfile profile;
        for (const QString& server : servers) {
            KivEndpoint endpoint;
            // "+x" becomes an advanced endpoint with the id "x"; the mark itself never gets into
            // the id.
            endpoint.advanced = server.startsWith(QLatin1Char('+'));
            endpoint.id = endpoint.advanced ? server.mid(1) : server;
            profile.endpoints.push_back(endpoint);
        }
        // No selection is a missing value for the function, not an empty id, so the table's empty
        // string is translated here.
        const std::optional<QString> id =
            selected.isEmpty() ? std::nullopt : std::optional<QString>(selected);
        // The leading :: is needed: inside this class the plain name finds the test slot, which
        // takes no arguments.
        const std::optional<KivEndpoint> alternate = ::alternateEndpoint(profile, id);
        QCOMPARE(alternate ? alternate->id : QString(), expected);
    }

    void offerAppearsOnlyWhenTheStartHangs_data() {
        QTest::addColumn<int>("servers");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("expectedOffer");
        QTest::newRow("three servers, start hangs") << 3 << true << QStringLiteral("Сервер 2");
        QTest::newRow("one server, start hangs") << 1 << true << QString();
        QTest::newRow("three servers, start in time") << 3 << false << QString();
    }
    void offerAppearsOnlyWhenTheStartHangs() {
        QFETCH(int, servers);
        QFETCH(bool, hang);
        QFETCH(QString, expectedOffer);
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code, servers));
        // Has to be set before power is pressed, or the start would go through without stopping at
        // the gate.
        rig.tunnel->startGates.hold = hang;
        rig.home->pressPower();
        // An empty title is what the page shows before the offer is due as well, so without this
        // wait the comparison below would succeed at once and prove nothing.
        if (expectedOffer.isEmpty())
            waitPastOffer();
        QTRY_COMPARE(rig.home->failoverOfferTitle(), expectedOffer);
        // Only a held start is waiting at the gate; in the row that starts in time there is none
        // to take.
        if (hang)
            rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QCOMPARE(rig.home->failoverOfferTitle(), QString());
    }

    void waitingHidesTheOfferForTheRestOfTheAttempt() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        rig.tunnel->startGates.hold = true;
        rig.home->pressPower();
        QTRY_VERIFY(rig.home->connection().failoverOffer());
        rig.home->dismissFailoverOffer();
        QVERIFY(!rig.home->connection().failoverOffer());
        // The attempt is still held, so a dismissal that merely restarted the offer time would
        // bring the offer back within this wait.
        waitPastOffer();
        QVERIFY(!rig.home->connection().failoverOffer());
        QCOMPARE(rig.home->state(), VpnUiState::Connecting);
        // Dismissing left the first start running; opening it connects through the server chosen
        // at first.
        rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.view(), QStringLiteral("connected|Подключено|Сервер 1"));
    }

    // Taking the offer switches and stores the server; the follow-up attempt offers nothing, however long it
    // hangs; a connect the user starts later can offer again.
    void takingTheOfferOncePerConnectSequence() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        rig.tunnel->startGates.hold = true;
        rig.home->pressPower();
        QTRY_VERIFY(rig.home->connection().failoverOffer());
        rig.home->takeFailoverOffer();
        // The second start is made while the first still hangs at its gate, so two are pending
        // from here on.
        QTRY_COMPARE(rig.tunnel->starts.size(), 2);
        QCOMPARE(rig.tunnel->starts.last().endpoint.id, QStringLiteral("s2"));
        QCOMPARE(rig.home->selectedEndpointId(), std::optional<QString>(QStringLiteral("s2")));
        QCOMPARE(rig.prefs.text(QStringLiteral("selected_endpoint_id")),
                 std::optional<QString>(QStringLiteral("s2")));
        // hold is still set, so the follow-up start hangs past the offer time too.
        waitPastOffer();
        QVERIFY(!rig.home->connection().failoverOffer());

        // The first, overtaken start ends late: it is taken down and changes nothing.
        rig.tunnel->startGates.next()->open();
        // Connecting is also the state before the late ending is handled, so the page gets a
        // moment to react before the check.
        QTest::qWait(10);
        QCOMPARE(rig.home->state(), VpnUiState::Connecting);
        rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.view(), QStringLiteral("connected|Подключено|Сервер 2"));

        // Power disconnects when connected; the next press begins a new sequence, and hold makes
        // its start hang again.
        rig.home->pressPower();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Idle);
        rig.home->pressPower();
        QTRY_VERIFY(rig.home->connection().failoverOffer());
        // s2 is now the selected server, so the alternate is the first one.
        QCOMPARE(rig.home->failoverOfferTitle(), QStringLiteral("Сервер 1"));
        rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
    }

    // A session that moves to the offered server during a reconnect keeps counting from its first start.
    void offerTakenDuringAReconnectKeepsTheSessionClock() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        rig.home->pressPower();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        const QDateTime firstStart = *rig.home->connection().sessionStart();
        // Moves the time on by a few milliseconds, so a session start taken anew would differ from
        // firstStart.
        QTest::qWait(5);

        rig.tunnel->startGates.hold = true;
        // Spawned and not waited for: its start hangs at the gate, and the test itself has to open
        // that.
        spawn(rig.home->reconnect());
        QTRY_VERIFY(rig.home->connection().failoverOffer());
        QCOMPARE(rig.home->status(), QStringLiteral("Переподключение…"));
        rig.home->takeFailoverOffer();
        // One is the reconnect's own start, the other the start to the offered server. Both are
        // opened below, the overtaken one first, and only the second may decide the view.
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 2);
        rig.tunnel->startGates.next()->open();
        rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.view(), QStringLiteral("connected|Подключено|Сервер 2"));
        QCOMPARE(*rig.home->connection().sessionStart(), firstStart);
    }
};

QTEST_GUILESS_MAIN(HomeFailoverTest)
#include "tst_home_failover.moc"
