/*
 * Runs the home page's connect and disconnect logic against the fakes in HomeRig. A test usually
 * logs in with a profile, presses power and waits until the view settles. It then compares the
 * views passed through, the messages shown and a journal of calls to the service, tunnel, presence
 * and tray. Gates can park a fetch or a tunnel start half-way, which lets a test cancel, fail or
 * end things at a chosen moment. Failures are injected by setting a text on the matching fake.
 */
#include "core/failure.h"
#include "core/wait_for.h"
#include "support/home_rig.h"
#include "support/task_failure.h"
#include "ui/home_page_state.h"

#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Views are written as state, status and detail joined by bars. The detail is empty while
// connecting and names the server once connected.
const QString connectingView = QStringLiteral("connecting|Подключение…|");
const QString connectedView = QStringLiteral("connected|Подключено|Сервер 1");
} // namespace

class HomeConnectTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the default durations. The rig supplies its own shorter timing, so a changed default
    // would not show up in the tests that use it.
    void timingDefaults() {
        const HomePageTiming timing;
        QCOMPARE(timing.failoverOffer, 5000ms);
        QCOMPARE(timing.reconnectDebounce, 800ms);
        QCOMPARE(timing.sessionTick, 1000ms);
        QCOMPARE(timing.messageBar, 4000ms);
        QCOMPARE(timing.exitFinalReport, 800ms);
        QCOMPARE(timing.exitTunnelStop, 2000ms);
    }

    // Read as the screen reads it: through the properties.
    void constructionShowsIdleAndBooting() {
        HomeRig rig;
        const QObject& home = *rig.home;
        QCOMPARE(home.property("state").toInt(), 0);
        QCOMPARE(home.property("status").toString(), QStringLiteral("Не подключено"));
        QCOMPARE(home.property("detail").toString(), QString());
        QCOMPARE(home.property("booting").toBool(), true);
        QCOMPARE(home.property("loggingIn").toBool(), false);
        QCOMPARE(home.property("hasProfile").toBool(), false);
        QCOMPARE(home.property("displayName").toString(), QString());
        QCOMPARE(home.property("sessionLabel").toString(), QString());
        QCOMPARE(home.property("failoverOfferTitle").toString(), QString());
        QCOMPARE(home.property("zombieVpn").toBool(), false);
        QCOMPARE(home.property("resettingVpn").toBool(), false);
        // The expected value comes from the rig's timing and not from the default, which shows
        // that the page uses the timing it was given.
        QCOMPARE(home.property("messageBarMs").toInt(), int(HomeRig::shortTiming().messageBar.count()));
    }

    void detachingTheApplicationStopsTheTunnel_data() {
        QTest::addColumn<AppLifecycleState>("change");
        QTest::addColumn<QStringList>("expectedJournal");
        QTest::newRow("detached") << AppLifecycleState::Detached
                                  << QStringList{QStringLiteral("tunnel stop")};
        QTest::newRow("inactive") << AppLifecycleState::Inactive << QStringList{};
    }
    void detachingTheApplicationStopsTheTunnel() {
        QFETCH(AppLifecycleState, change);
        QFETCH(QStringList, expectedJournal);
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        rig.home->onLifecycleChange(change);
        // Compared without waiting, so the stop must be issued within the call itself. It is
        // expected although no tunnel was started. Becoming merely inactive must leave the tunnel
        // alone.
        QCOMPARE(rig.journal, expectedJournal);
    }

    void powerConnectsThenDisconnects() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedView);
        QCOMPARE(rig.views, (QStringList{connectingView, connectedView}));
        // The order matters: the profile is fetched afresh before the engine starts, and presence
        // is reported only once the tunnel is up.
        QCOMPARE(rig.journal,
                 (QStringList{QStringLiteral("fetch AAAA1111"), QStringLiteral("tunnel start s1"),
                              QStringLiteral("tunnel up s1"), QStringLiteral("presence start AAAA1111")}));
        QCOMPARE(rig.tunnel->starts.first().domains, QStringList{QStringLiteral("youtube.com")});
        QCOMPARE(rig.tunnel->starts.first().presets, OrderedStringSet{QStringLiteral("youtube")});
        QVERIFY(rig.home->connection().sessionStart());
        QVERIFY(!rig.home->sessionLabel().isEmpty());
        QVERIFY(rig.messages.isEmpty());

        // Drops what was recorded so far, so the lists below hold the disconnect alone.
        rig.forget();
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), QStringLiteral("idle|Не подключено|Отключено"));
        // Disconnecting has no state word of its own. The view says connecting, and only the
        // status text tells the two directions apart.
        QCOMPARE(rig.views, (QStringList{QStringLiteral("connecting|Отключение…|"),
                                         QStringLiteral("idle|Не подключено|Отключено")}));
        QCOMPARE(rig.journal, (QStringList{QStringLiteral("tunnel stop unsettled"),
                                           QStringLiteral("presence stop final")}));
        QVERIFY(!rig.home->connection().sessionStart());
        QVERIFY(!rig.home->connection().disconnecting());
    }

    // The second press cancels; the start that completes afterwards is taken down without a trace on screen.
    void doublePressCancelsAndTheLateTunnelGoesDownSilently() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        // With the gate held, the start stays pending, so the second press is sure to arrive while
        // the page is still connecting.
        rig.tunnel->startGates.hold = true;
        rig.home->pressPower();
        QTRY_COMPARE(rig.tunnel->startGates.waiting(), 1);
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), QStringLiteral("idle|Не подключено|Отменено"));
        // Taken once the cancel is on screen; anything the late start adds to the views will make
        // the later comparison fail.
        const QStringList viewsAfterCancel = rig.views;

        rig.tunnel->startGates.next()->open();
        QTRY_COMPARE(rig.journal.last(), QStringLiteral("presence stop final"));
        // Cuts the journal at the moment the late tunnel came up. From there it must be stopped
        // and presence closed, with no presence start in between.
        QCOMPARE(rig.journal.mid(rig.journal.indexOf(QStringLiteral("tunnel up s1"))),
                 (QStringList{QStringLiteral("tunnel up s1"), QStringLiteral("tunnel stop"),
                              QStringLiteral("presence stop final")}));
        // Gives a stray update time to arrive before checking that there was none.
        QTest::qWait(20);
        QCOMPARE(rig.views, viewsAfterCancel);
        QVERIFY(!rig.journal.contains(QStringLiteral("presence start AAAA1111")));
        QVERIFY(rig.messages.isEmpty());
        QVERIFY(!rig.home->connection().sessionStart());
    }

    // Power must do nothing in both rows, for different reasons: in the first the profile is still
    // on its way, in the second there is no key at all.
    void powerIgnoredWhileBootingOrWithoutProfile_data() {
        QTest::addColumn<bool>("withKey");
        QTest::newRow("booting: start-up still fetching the profile") << true;
        QTest::newRow("no profile") << false;
    }
    void powerIgnoredWhileBootingOrWithoutProfile() {
        QFETCH(bool, withKey);
        HomeRig rig;
        if (withKey) {
            rig.service->profiles.insert(QStringLiteral("AAAA1111"),
                                         HomeRig::profile(QStringLiteral("AAAA1111")));
            rig.storeKey(QStringLiteral("AAAA1111"));
            // Parks the start-up fetch, which keeps the page in its booting phase while power is
            // pressed.
            rig.service->fetchGates.hold = true;
            rig.home->attach();
            QTRY_COMPARE(rig.service->fetchGates.waiting(), 1);
            QVERIFY(rig.home->booting());
        } else {
            rig.start();
        }
        rig.home->pressPower();
        QTest::qWait(10);
        QCOMPARE(rig.home->state(), VpnUiState::Idle);
        QVERIFY(rig.tunnel->starts.isEmpty());
        // The single fetch in the booting row is the one made by start-up; the press must not add
        // another.
        QCOMPARE(rig.service->fetches.size(), withKey ? 1 : 0);
        // Releases the parked start-up fetch before the rig is destroyed.
        if (withKey)
            rig.service->fetchGates.next()->open();
    }

    // With nothing to route, whitelist mode fails before the engine is started, so the start count
    // is 0. Blacklist mode connects as usual.
    void nothingToRouteFailsOnlyInWhitelistMode_data() {
        QTest::addColumn<ProxyMode>("mode");
        QTest::addColumn<QString>("expectedView");
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<int>("engineStarts");
        const QString text = QStringLiteral("Добавь «всегда через VPN» в Настройках");
        QTest::newRow("whitelist") << ProxyMode::Whitelist << QStringLiteral("failed|Нет связи|") + text
                                   << QStringList{text} << 0;
        QTest::newRow("blacklist") << ProxyMode::Blacklist << connectedView << QStringList{} << 1;
    }
    void nothingToRouteFailsOnlyInWhitelistMode() {
        QFETCH(ProxyMode, mode);
        QFETCH(QString, expectedView);
        QFETCH(QStringList, expectedMessages);
        QFETCH(int, engineStarts);
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111"), 3, {}));
        // Works on a copy and replaces only the mode. Waiting for the change to finish ensures
        // that the press below already sees it.
        RoutingState routing = rig.home->routing();
        routing.mode = mode;
        waitForTask(rig.home->changeRouting(routing));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), expectedView);
        QCOMPARE(rig.messages, expectedMessages);
        QCOMPARE(rig.tunnel->starts.size(), engineStarts);
    }

    void connectFailureIsShownAndTheTunnelTakenDown_data() {
        QTest::addColumn<bool>("serviceDown");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("service unreachable") << true << QStringLiteral("Connection refused");
        // An engine failure is shown with "Bad state: " in front of its text, while the service's
        // own text appears unchanged.
        QTest::newRow("engine start failed") << false << QStringLiteral("Bad state: Порт 2080 занят");
    }
    void connectFailureIsShownAndTheTunnelTakenDown() {
        QFETCH(bool, serviceDown);
        QFETCH(QString, expectedText);
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        if (serviceDown)
            rig.service->down = QStringLiteral("Connection refused");
        else
            rig.tunnel->startFailure = QStringLiteral("Порт 2080 занят");
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), QStringLiteral("failed|Нет связи|") + expectedText);
        QCOMPARE(rig.messages, QStringList{expectedText});
        // A stop is expected in both rows, even when the service could not be reached, so a failed
        // connect does not leave an engine running.
        QVERIFY(rig.journal.contains(QStringLiteral("tunnel stop")));
        QVERIFY(!rig.tunnel->running);
        QVERIFY(!rig.home->connection().sessionStart());
        // The key stays loaded after a failed refresh.
        QVERIFY(rig.home->hasProfile());
    }

    void engineEndingByItself_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expectedView");
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::newRow("connected") << QStringLiteral("connected")
                                   << QStringLiteral("failed|Нет связи|Туннель упал. Нажми Connect ещё раз.")
                                   << QStringList{
                                          QStringLiteral("Туннель остановился — нажми Connect ещё раз")};
        QTest::newRow("idle") << QStringLiteral("idle")
                              << QStringLiteral("idle|Отключено|Туннель остановился") << QStringList{};
        // While a start is under way, the exit handler leaves the screen, messages and presence
        // alone. The pending start is the one to report the outcome.
        QTest::newRow("connecting: the start reports it itself")
            << QStringLiteral("connecting") << connectingView << QStringList{};
    }
    // With the recovery switch off, as before it existed.
    void engineEndingByItself() {
        QFETCH(QString, before);
        QFETCH(QString, expectedView);
        QFETCH(QStringList, expectedMessages);
        HomeRig::Options options;
        options.preferences = R"({"recover_connection": false})";
        HomeRig rig(options);
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        if (before == QStringLiteral("connected")) {
            rig.home->pressPower();
            QTRY_COMPARE(rig.view(), connectedView);
        } else if (before == QStringLiteral("connecting")) {
            rig.tunnel->startGates.hold = true;
            rig.home->pressPower();
            QTRY_COMPARE(rig.tunnel->startGates.waiting(), 1);
        }
        rig.forget();
        rig.tunnel->engineExits();
        // For the connecting row only the state is compared; in the other rows the full view is.
        QCOMPARE(rig.home->state() == VpnUiState::Connecting ? connectingView : rig.view(), expectedView);
        QCOMPARE(rig.messages, expectedMessages);
        // The final presence report is expected after an exit while connected or idle, but not
        // while connecting.
        const bool handled = before != QStringLiteral("connecting");
        QCOMPARE(rig.journal.contains(QStringLiteral("presence stop final")), handled);
        QVERIFY(!rig.home->connection().sessionStart());
        // The start is still parked in this row and is let go before the rig is destroyed.
        if (!handled)
            rig.tunnel->startGates.next()->open();
    }

    // A failed stop ends in the failed state, with the reason both on screen and as a message. The
    // disconnecting flag must be cleared too, or the page would go on looking busy.
    void disconnectFailure() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedView);
        rig.tunnel->stopFailure = QStringLiteral("taskkill не ответил");
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(),
                     QStringLiteral("failed|Не удалось отключить|Bad state: taskkill не ответил"));
        QCOMPARE(rig.messages, QStringList{QStringLiteral("Bad state: taskkill не ответил")});
        QVERIFY(!rig.home->connection().disconnecting());
    }

    // Whatever fails on the way, an operation ends with a settled screen and no busy flag left set.
    void operationsSettleWhateverFails_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("key change, the teardown fails") << "key change";
        QTest::newRow("another server offered, the teardown fails") << "failover";
        QTest::newRow("disconnect, the tray fails") << "disconnect";
        QTest::newRow("a link brings another key, the teardown fails") << "link";
    }
    void operationsSettleWhateverFails() {
        QFETCH(QString, operation);
        HomeRig rig({HomeRig::shortTiming(), true});
        // A second key known to the service. The link row needs it, since the link asks for this
        // code.
        rig.service->profiles.insert(QStringLiteral("BBBB2222"),
                                     HomeRig::profile(QStringLiteral("BBBB2222")));
        rig.service->keys.insert(QStringLiteral("BBBB2222"), {QStringLiteral("BBBB2222"), std::nullopt, {}});
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        const QString failure = QStringLiteral("tasklist не ответил");
        if (operation == QLatin1String("failover")) {
            // The parked start counts as hanging, which brings up the offer of another server.
            rig.tunnel->startGates.hold = true;
            rig.home->pressPower();
            QTRY_VERIFY(rig.home->connection().failoverOffer());
            rig.tunnel->stopFailure = failure;
            rig.home->takeFailoverOffer();
            // The second start must come even though taking down the first attempt failed.
            QTRY_COMPARE(rig.tunnel->starts.size(), 2);
            // Both starts are parked by now, the abandoned one and the one for the offered server.
            // Both are released, and the view has to settle on the second server.
            rig.tunnel->startGates.next()->open();
            rig.tunnel->startGates.next()->open();
            QTRY_COMPARE(rig.view(), QStringLiteral("connected|Подключено|Сервер 2"));
            return;
        }
        // The remaining rows begin from a live connection.
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedView);
        if (operation == QLatin1String("key change")) {
            rig.tunnel->stopFailure = failure;
            // Removing the key must go through although the tunnel cannot be stopped: the page
            // ends idle without a profile, the stored access code is gone, and the failure
            // survives only as a message.
            waitForTask(rig.home->removeKey());
            QCOMPARE(rig.view(), QStringLiteral("idle|Не подключено|"));
            QVERIFY(!rig.home->hasProfile());
            QVERIFY(!rig.secrets->entries.contains(QStringLiteral("access_code")));
            QCOMPARE(rig.messages.last(), QStringLiteral("Bad state: ") + failure);
        } else if (operation == QLatin1String("disconnect")) {
            // A tray that cannot be updated must not hold up the disconnect; the view still ends
            // as after a normal one.
            rig.fakeTray->syncFailure = QStringLiteral("tray gone");
            rig.home->pressPower();
            QTRY_COMPARE(rig.view(), QStringLiteral("idle|Не подключено|Отключено"));
            QVERIFY(!rig.home->connection().tunnelRunning());
            QVERIFY(!rig.home->connection().disconnecting());
        } else {
            rig.tunnel->stopFailure = failure;
            // The answer is queued beforehand because openLink() asks for confirmation while it
            // runs.
            rig.ui.confirmAnswers.push_back(true);
            waitForTask(rig.home->openLink(QUrl(QStringLiteral("kiv://add?code=BBBB2222"))));
            // After the switch the page connects again by itself, now with the profile from the
            // link, and the failed teardown is only mentioned in a message.
            QTRY_COMPARE(rig.view(), connectedView);
            QCOMPARE(rig.home->profile()->code, QStringLiteral("BBBB2222"));
            QVERIFY(rig.messages.contains(QStringLiteral("Bad state: ") + failure));
            QVERIFY(!rig.home->applyingLink());
        }
    }

    void deviceIdIsAStableVersion4Uuid() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        const QString id = rig.prefs.text(QStringLiteral("device_id")).value_or(QString());
        // The third group must start with 4, the UUID version, and the fourth with 8, 9, a or b,
        // the variant. The letters have to be lower case.
        static const QRegularExpression uuid4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(uuid4.match(id).hasMatch(), qPrintable(id));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedView);
        // The first recorded fetch carried the same id that was read from the preferences, so the
        // stored value is the one sent. Checking deviceId() after connecting shows that it was not
        // generated anew.
        QCOMPARE(rig.service->fetches.first(), (QStringList{QStringLiteral("AAAA1111"), id}));
        QCOMPARE(rig.home->deviceId(), id);
    }

    // The final report goes out before the tunnel goes down: it may travel through the engine.
    void disposeStopsEverythingAndEndsTheStop() {
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedView);
        rig.forget();
        rig.home->dispose();
        // dispose() does not wait for the stop to finish, so the journal is complete only after
        // this task ends.
        waitForTask(rig.home->waitUntilStopped());
        QCOMPARE(rig.journal,
                 (QStringList{QStringLiteral("tray destroy"), QStringLiteral("presence stop final"),
                              QStringLiteral("presence dispose"), QStringLiteral("tunnel stop unsettled")}));
        // Once the handler is removed, an engine that exits late can no longer call into the
        // disposed page.
        QVERIFY(!rig.tunnel->hasExitHandler());
        QVERIFY(!rig.home->isAttached());
    }
};

QTEST_GUILESS_MAIN(HomeConnectTest)
#include "tst_home_connect.moc"
