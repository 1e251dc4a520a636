#include "core/spawn.h"
#include "engine/engine_texts.h"
#include "support/home_rig.h"
#include "ui/home_page_state.h"
#include "ui/home_texts.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString code = QStringLiteral("AAAA1111");
const QString connectedOn1 = QStringLiteral("connected|Подключено|Сервер 1");
const QString connectedOn2 = QStringLiteral("connected|Подключено|Сервер 2");

QString recoveringView(const QString& detail) {
    return QStringLiteral("connecting|") + texts::recovering + QLatin1Char('|') + detail;
}

// Probes right after the tunnel comes up and on a wake-up or the network's return; the periodic one is
// far away, so what a test sees follows what it did.
HomeRig::Options options(const QByteArray& preferences = {}) {
    HomeRig::Options options;
    options.timing.recovery.probeEvery = 10s;
    options.preferences = preferences;
    return options;
}

} // namespace

// A session that heals itself, as the main screen shows it: the profile has three servers, of which s2
// answers the latency check first (34 ms) and s3 after it.
class HomeRecoveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recovery_data() {
        QTest::addColumn<QString>("incident");
        QTest::addColumn<QStringList>("views"); // from the connected view on
        QTest::addColumn<int>("starts");        // engine starts of the recovery
        QTest::addColumn<QString>("selected");
        const QString ended = texts::engine::engineEnded(QString());
        const QString failure = QStringLiteral("Bad state: sing-box не запустился");
        const QString silent = texts::engine::serverSilent;
        QTest::newRow("engine killed")
            << "engine killed" << QStringList{connectedOn1, recoveringView(ended), connectedOn1} << 1 << "s1";
        // Three starts on each of the three servers: with the connect's own, 3 x 3 + 1.
        QTest::newRow("crash loop") << "crash loop"
                                    << QStringList{connectedOn1, recoveringView(ended),
                                                   recoveringView(failure), "failed|Нет связи|" + failure}
                                    << 9 << "s1";
        QTest::newRow("probe failing on one server")
            << "silent s1" << QStringList{connectedOn1, recoveringView(silent), connectedOn2} << 2 << "s2";
        QTest::newRow("probe failing everywhere")
            << "silent everywhere"
            << QStringList{connectedOn1, recoveringView(silent), "failed|Нет связи|" + silent} << 3 << "s1";
        QTest::newRow("network down, then up")
            << "network"
            << QStringList{connectedOn1, recoveringView(ended),
                           recoveringView(texts::engine::waitingForNetwork), connectedOn1}
            << 1 << "s1";
        QTest::newRow("resume with the server silent")
            << "resume" << QStringList{connectedOn1, recoveringView(silent), connectedOn2} << 2 << "s2";
    }
    void recovery() {
        QFETCH(QString, incident);
        QFETCH(QStringList, views);
        QFETCH(int, starts);
        QFETCH(QString, selected);
        HomeRig rig(options());
        rig.startLoggedIn(HomeRig::profile(code));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedOn1);
        rig.forget();
        rig.views << connectedOn1;

        if (incident == QLatin1String("engine killed")) {
            rig.tunnel->engineExits();
        } else if (incident == QLatin1String("crash loop")) {
            rig.tunnel->startFailure = QStringLiteral("sing-box не запустился");
            rig.tunnel->engineExits();
        } else if (incident == QLatin1String("silent s1")) {
            rig.tunnel->silentServers = {QStringLiteral("s1")};
            rig.events->setNetwork(false);
            rig.events->setNetwork(true); // a network change probes at once
        } else if (incident == QLatin1String("silent everywhere")) {
            rig.tunnel->silentServers = {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
            rig.events->wake();
        } else if (incident == QLatin1String("network")) {
            rig.events->setNetwork(false);
            rig.tunnel->engineExits();
            QTRY_COMPARE(rig.view(), recoveringView(texts::engine::waitingForNetwork));
            QVERIFY(rig.home->detailShown()); // the screen says why it waits
            QTest::qWait(300);
            QCOMPARE(rig.tunnel->starts.size(), 0);
            rig.events->setNetwork(true);
        } else if (incident == QLatin1String("resume")) {
            rig.tunnel->silentServers = {QStringLiteral("s1")};
            QTest::qWait(300);
            QCOMPARE(rig.view(), connectedOn1); // nothing probes before the wake-up
            rig.events->wake();
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.home->state() != VpnUiState::Connecting && rig.views.size() > 1, 5000);
        QCOMPARE(rig.views, views);
        QCOMPARE(rig.tunnel->starts.size(), starts);
        QCOMPARE(rig.prefs.text(QStringLiteral("selected_endpoint_id")), selected);
        // The session clock went on through the recovery; a failure ends it.
        QCOMPARE(bool(rig.home->connection().sessionStart()), rig.home->state() == VpnUiState::Connected);
        if (rig.home->state() == VpnUiState::Failed) {
            QTRY_VERIFY(!rig.tunnel->running);
            QCOMPARE(rig.messages.last(), views.last().section(QLatin1Char('|'), 2));
        }
        if (selected == QLatin1String("s2"))
            QCOMPARE(rig.messages.last(),
                     QStringLiteral("Сервер «Сервер 1» не отвечает — подключено через «Сервер 2»"));
    }

    // The switch off: the engine ending by itself fails the session, as it did before recovery existed;
    // no probe runs.
    void theSwitchOff() {
        HomeRig rig(options(R"({"recover_connection": false})"));
        rig.startLoggedIn(HomeRig::profile(code));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedOn1);
        rig.tunnel->engineExits();
        QCOMPARE(rig.view(), QStringLiteral("failed|Нет связи|") + texts::tunnelFell);
        QCOMPARE(rig.tunnel->starts.size(), 1);
        QCOMPARE(rig.tunnel->probes, 0);
    }

    // A press of the power button during a wait between restarts wins: the recovery ends at once.
    void thePowerButtonDuringABackoffWins() {
        HomeRig::Options slow = options();
        slow.timing.recovery.backoff = {2s, 2s, 2s};
        HomeRig rig(slow);
        rig.startLoggedIn(HomeRig::profile(code));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedOn1);
        rig.tunnel->engineExits();
        QCOMPARE(rig.home->state(), VpnUiState::Connecting);
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), QStringLiteral("idle|Не подключено|Отменено"));
        QTest::qWait(2500);
        QCOMPARE(rig.tunnel->starts.size(), 1);
        QCOMPARE(rig.home->state(), VpnUiState::Idle);
    }

    // A routing change while a restart is under way reconnects only once that restart has ended: the
    // two never bring the tunnel up and down at the same time.
    void aReconnectWaitsForARestartUnderWay() {
        HomeRig rig(options());
        rig.startLoggedIn(HomeRig::profile(code));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedOn1);
        rig.tunnel->startGates.hold = true;
        rig.tunnel->engineExits();
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 1);
        rig.journal.clear();
        spawn(rig.home->chooseServer(QStringLiteral("s3")));
        QTest::qWait(100);
        QCOMPARE(rig.journal, QStringList());
        rig.tunnel->startGates.hold = false;
        rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.view(), QStringLiteral("connected|Подключено|Сервер 3"));
        QCOMPARE(rig.journal.filter(QStringLiteral("tunnel up")),
                 (QStringList{"tunnel up s1", "tunnel up s3"}));
        // The restart's tunnel went down before the reconnect's came up.
        QVERIFY(rig.journal.indexOf(QStringLiteral("tunnel stop unsettled")) <
                rig.journal.indexOf(QStringLiteral("tunnel start s3")));
    }

    // Hidden in the tray, the user hears once that the session moved, and once that it was lost for good.
    void notificationsWhileHidden() {
        HomeRig::Options hidden = options();
        hidden.tray = true;
        HomeRig rig(hidden);
        rig.startLoggedIn(HomeRig::profile(code));
        rig.window.hide();
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedOn1);
        rig.tunnel->silentServers = {QStringLiteral("s1")};
        rig.events->wake();
        QTRY_COMPARE(rig.view(), connectedOn2);
        rig.tunnel->silentServers = {QStringLiteral("s2")};
        rig.events->wake();
        // s2 is restarted once, then s1, the nearest of the others, takes over; this move is not told again.
        QTRY_COMPARE(rig.view(), connectedOn1);
        rig.tunnel->startFailure = QStringLiteral("sing-box не запустился");
        rig.tunnel->engineExits();
        QTRY_COMPARE_WITH_TIMEOUT(rig.home->state(), VpnUiState::Failed, 5000);
        QCOMPARE(
            rig.fakeTray->notifications,
            (QStringList{"Kiv|Сервер «Сервер 1» не отвечает — подключено через «Сервер 2»",
                         "Kiv|VPN отключён, восстановить не удалось: Bad state: sing-box не запустился"}));
    }
};

QTEST_GUILESS_MAIN(HomeRecoveryTest)
#include "tst_home_recovery.moc"
