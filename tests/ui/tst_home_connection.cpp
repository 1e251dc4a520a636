#include "core/spawn.h"
#include "engine/routing_prefs.h"
#include "platform/preference_store.h"
#include "support/home_fakes.h"
#include "support/home_rig.h"
#include "support/task_failure.h"
#include "ui/home_desktop.h"
#include "ui/home_page_state.h"
#include "ui/home_texts.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

namespace {

const QString code = QStringLiteral("AAAA1111");

// The connection on its own: fakes for the tunnel and presence, a desktop without tray or window, and the
// controller's side as plain fields the hooks read and write.
struct ConnectionRig {
    ConnectionRig() {
        HomeDesktop::Parts desktopParts;
        desktopParts.tunnel = tunnel;
        desktopParts.presence = presence;
        desktop = std::make_unique<HomeDesktop>(prefs, std::move(desktopParts), HomeRig::shortTiming());
        HomeConnection::Hooks hooks;
        hooks.attached = [this] { return attached; };
        hooks.profile = [this]() -> const std::optional<KivProfile>& { return profile; };
        hooks.refreshProfile = [this]() -> QCoro::Task<KivProfile> {
            journal << QStringLiteral("refresh");
            co_return std::as_const(*profile);
        };
        hooks.routing = [this]() -> const RoutingState& { return routing; };
        hooks.selectedEndpointId = [this]() -> const std::optional<QString>& { return selected; };
        hooks.selectEndpoint = [this](const QString& id) { selected = id; };
        hooks.deviceId = [] { return QStringLiteral("device-1"); };
        hooks.redraw = [this] { ++redraws; };
        hooks.showMessage = [this](const QString& text) { messages << text; };
        connection = std::make_unique<HomeConnection>(
            HomeConnection::Parts{tunnel, presence, desktop.get(), &line, &events}, std::move(hooks),
            HomeRig::shortTiming());
        connection->watchEngine();
    }

    QString view() const {
        return QStringList{vpnUiStateName(line.state), line.status, line.detail}.join('|');
    }

    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    QStringList journal;
    QStringList messages;
    std::shared_ptr<FakeTunnel> tunnel = std::make_shared<FakeTunnel>(journal);
    std::shared_ptr<FakePresence> presence = std::make_shared<FakePresence>(journal);
    FakeSystemEvents events;
    std::unique_ptr<HomeDesktop> desktop;
    HomeStatusLine line;
    std::optional<KivProfile> profile = HomeRig::profile(code);
    RoutingState routing = RoutingPrefs::load(prefs, *profile);
    std::optional<QString> selected = QStringLiteral("s2");
    bool attached = true;
    int redraws = 0;
    std::unique_ptr<HomeConnection> connection;
};

} // namespace

class HomeConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A connect starts the tunnel with what the controller holds when it runs: the refreshed profile, the
    // selected server, the routing mode.
    void connectUsesTheControllersChoices() {
        ConnectionRig rig;
        rig.routing.mode = ProxyMode::Blacklist;
        waitForTask(rig.connection->connectVpn());
        QCOMPARE(rig.view(), QStringLiteral("connected|%1|Сервер 2").arg(texts::connected));
        QCOMPARE(rig.tunnel->starts.size(), 1);
        QCOMPARE(rig.tunnel->starts[0].endpoint.id, QStringLiteral("s2"));
        QCOMPARE(rig.tunnel->starts[0].mode, ProxyMode::Blacklist);
        QVERIFY(rig.journal.contains(QStringLiteral("refresh")));
        QVERIFY(rig.journal.contains(QStringLiteral("presence start ") + code));
        QVERIFY(rig.connection->sessionStart());

        // Without a profile there is nothing to connect.
        rig.profile.reset();
        rig.journal.clear();
        waitForTask(rig.connection->connectVpn());
        QVERIFY(rig.journal.isEmpty());
    }

    // A start overtaken by a cancel ends without changing what the cancel showed, and its tunnel goes down.
    void anOvertakenStartLeavesTheScreenAlone() {
        ConnectionRig rig;
        rig.tunnel->startGates.hold = true;
        spawn(rig.connection->connectVpn());
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 1);
        waitForTask(rig.connection->cancelConnect());
        const QString cancelled = QStringLiteral("idle|%1|%2").arg(texts::notConnected, texts::cancelled);
        QCOMPARE(rig.view(), cancelled);
        rig.tunnel->startGates.release();
        QTRY_VERIFY(!rig.tunnel->running);
        QCOMPARE(rig.view(), cancelled);
        QVERIFY(!rig.connection->sessionStart());
    }

    // Taking the failover offer selects the offered server through the controller and connects there.
    void takingTheOfferSelectsAndConnects() {
        ConnectionRig rig;
        rig.tunnel->startGates.hold = true;
        spawn(rig.connection->connectVpn());
        QTRY_VERIFY(rig.connection->failoverOffer());
        QCOMPARE(rig.connection->failoverOffer()->id, QStringLiteral("s1"));
        spawn(rig.connection->takeFailoverOffer());
        QTRY_COMPARE(rig.selected, std::optional<QString>(QStringLiteral("s1")));
        rig.tunnel->startGates.hold = false;
        rig.tunnel->startGates.release();
        QTRY_COMPARE(rig.line.state, VpnUiState::Connected);
        QCOMPARE(rig.line.detail, QStringLiteral("Сервер 1"));
        QCOMPARE(rig.tunnel->starts.last().endpoint.id, QStringLiteral("s1"));
    }

    // Before a key change the tunnel goes down and the engine document goes; a failed stop is handed back
    // for the controller to show, not shown here.
    void endForKeyChangeHandsBackTheStopFailure() {
        ConnectionRig rig;
        waitForTask(rig.connection->connectVpn());
        rig.tunnel->stopFailure = QStringLiteral("не остановился");
        rig.journal.clear();
        rig.messages.clear();
        const std::optional<QString> failure = waitForTask(rig.connection->endForKeyChange());
        QVERIFY(failure && failure->contains(QStringLiteral("не остановился")));
        QVERIFY(rig.journal.contains(QStringLiteral("tunnel document removed")));
        QVERIFY(!rig.connection->sessionStart());
        QVERIFY(rig.messages.isEmpty());
    }

    // The engine's rates are kept for the connected session only: a reading before it, after it or after
    // the controller left changes nothing.
    void ratesBelongToTheConnectedSession() {
        ConnectionRig rig;
        rig.presence->ratesListener({10, 20});
        QVERIFY(!rig.connection->rates());
        waitForTask(rig.connection->connectVpn());
        QVERIFY(!rig.connection->rates());
        const int before = rig.redraws;
        rig.presence->ratesListener({1536, 2621440});
        QCOMPARE(rig.redraws, before + 1);
        QVERIFY(rig.connection->rates());
        QCOMPARE(rig.connection->rates()->up, 1536);
        QCOMPARE(rig.connection->rates()->down, 2621440);
        // Later readings wait for the clock's tick, which redraws the clock and the rates together.
        const int first = rig.redraws;
        rig.presence->ratesListener({3, 4});
        QCOMPARE(rig.redraws, first);
        QCOMPARE(rig.connection->rates()->down, 4);
        QTRY_VERIFY(rig.redraws > first);

        // Hidden, a reading is kept without a redraw; shown again, the screen is redrawn at once.
        rig.connection->setClockShown(false);
        const int hidden = rig.redraws;
        rig.presence->ratesListener({1, 2});
        QCOMPARE(rig.redraws, hidden);
        QCOMPARE(rig.connection->rates()->down, 2);
        rig.connection->setClockShown(true);
        QCOMPARE(rig.redraws, hidden + 1);

        waitForTask(rig.connection->disconnectVpn());
        QVERIFY(!rig.connection->rates());
        rig.presence->ratesListener({10, 20});
        QVERIFY(!rig.connection->rates());

        waitForTask(rig.connection->connectVpn());
        rig.connection->dispose();
        QVERIFY(!rig.presence->ratesListener);
    }

    // Without recovery (the rig turns on no switch) the engine ending by itself fails a connected session;
    // once detached the connection ignores it.
    void theEngineEndingByItself() {
        ConnectionRig rig;
        waitForTask(rig.connection->connectVpn());
        rig.tunnel->engineExits();
        QCOMPARE(rig.view(), QStringLiteral("failed|%1|%2").arg(texts::noConnection, texts::tunnelFell));
        QCOMPARE(rig.messages.last(), texts::tunnelStoppedPressConnect);

        waitForTask(rig.connection->connectVpn());
        rig.attached = false;
        rig.connection->dispose();
        rig.tunnel->engineExits();
        QCOMPARE(rig.line.state, VpnUiState::Connected);
    }
};

QTEST_GUILESS_MAIN(HomeConnectionTest)
#include "tst_home_connection.moc"
