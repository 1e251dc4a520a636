/*
 * Drives the home screen's controller through a HomeRig and checks what becomes of the access key,
 * the profile, the chosen server and the routing at start-up, login, connect, restore and key
 * removal. A test puts a profile under the key in the rig's service, starts the client, acts
 * through rig.home, then compares the view with what reached the preferences, the secrets and the
 * tunnel. Changing the service's entry after start-up decides what the next fetch brings. Tasks
 * are run to their end with waitForTask, while the outcome of pressPower() has to be polled with
 * the QTRY macros.
 */
#include "ui/home_page_state.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/home_rig.h"
#include "support/task_failure.h"

#include <QFile>
#include <QTest>

namespace {
// Serves both as the key logged in with and as the index into the service's profiles, so the two
// must stay the same value.
const QString code = QStringLiteral("AAAA1111");
// Name of the entry in the secret store that holds the key; tests look here to see whether it was
// kept or erased.
const QString accessCode = QStringLiteral("access_code");
} // namespace

// Each slot builds its own HomeRig, so nothing is carried from one test, or one data row, to the
// next.
class HomeProfileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The label is padded on both sides to show that displayName() trims it. No server choice is
    // stored here, so s1, the first of the two, is selected.
    void startUpWithAKeyShowsTheProfile() {
        HomeRig rig;
        KivProfile profile = HomeRig::profile(code, 2);
        profile.label = QStringLiteral("  Семья ");
        rig.startLoggedIn(profile);
        QCOMPARE(rig.home->status(), QStringLiteral("Не подключено"));
        QCOMPARE(rig.home->detail(), QStringLiteral("Сервер 1"));
        QCOMPARE(rig.home->displayName(), QStringLiteral("Семья"));
        QCOMPARE(rig.home->serverTitle(), QStringLiteral("Сервер 1"));
        QCOMPARE(rig.home->state(), VpnUiState::Idle);
    }

    // A failed fetch at start-up is quiet: no message and no detail. The key stays both in the
    // input field and in the secret store, so the user can try again without typing it.
    void startUpWithTheServiceDownShowsTheLoginWithTheKeyKept() {
        HomeRig rig;
        rig.storeKey(code);
        rig.service->down = QStringLiteral("Connection refused");
        rig.start();
        QVERIFY(!rig.home->hasProfile());
        QCOMPARE(rig.home->keyText(), code);
        QCOMPARE(rig.home->status(), QStringLiteral("Не подключено"));
        QCOMPARE(rig.home->detail(), QString());
        QVERIFY(rig.messages.isEmpty());
        QCOMPARE(rig.secrets->entries.value(accessCode), code);
    }

    // The row "lab" names a server that is in the profile but marked advanced, while "gone" names
    // none in it; both count as unusable, as does a missing choice.
    void storedSelectionIsReplacedByThePrimaryWhenNotUsable_data() {
        QTest::addColumn<QString>("stored"); // empty: none stored
        QTest::addColumn<QString>("expected");
        QTest::newRow("advanced server") << QStringLiteral("lab") << QStringLiteral("s1");
        QTest::newRow("server no longer offered") << QStringLiteral("gone") << QStringLiteral("s1");
        QTest::newRow("nothing stored") << QString() << QStringLiteral("s1");
        QTest::newRow("a normal server stays") << QStringLiteral("s2") << QStringLiteral("s2");
    }
    void storedSelectionIsReplacedByThePrimaryWhenNotUsable() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        HomeRig rig;
        KivProfile profile = HomeRig::profile(code, 2);
        KivEndpoint lab;
        lab.id = QStringLiteral("lab");
        lab.title = QStringLiteral("Лаборатория");
        lab.advanced = true;
        // Put ahead of s1, so that simply taking the first endpoint would give "lab". The expected
        // "s1" thus shows that advanced servers are passed over when a replacement is picked.
        profile.endpoints.insert(profile.endpoints.begin(), lab);
        // For the empty row the preference stays absent instead of being stored as an empty text.
        if (!stored.isEmpty())
            rig.prefs.setText(QStringLiteral("selected_endpoint_id"), stored);
        rig.startLoggedIn(profile);
        QCOMPARE(rig.home->selectedEndpointId(), std::optional<QString>(expected));
        // The replacement is written back as well, so the preference and the selection in memory
        // agree after start-up.
        QCOMPARE(rig.prefs.text(QStringLiteral("selected_endpoint_id")), std::optional<QString>(expected));
    }

    // A preset the service starts offering is switched on at the next connect; one the user cleared stays
    // cleared while the service keeps offering it.
    void presetChoicesCarryOverOnConnect() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code, 1, {QStringLiteral("youtube"), QStringLiteral("telegram")}));
        RoutingState routing = rig.home->routing();
        // From here telegram has been offered but is not chosen, which is what must set it apart
        // from a preset never offered before.
        routing.alwaysPresets.remove(QStringLiteral("telegram"));
        waitForTask(rig.home->changeRouting(routing));
        // The service offered youtube and telegram and now adds discord. Only discord is new, so
        // the choice {youtube} grows to {youtube, discord} when the connect fetches this profile.
        rig.service->profiles[code] = HomeRig::profile(
            code, 1, {QStringLiteral("youtube"), QStringLiteral("telegram"), QStringLiteral("discord")});
        rig.home->pressPower();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        const OrderedStringSet expected{QStringLiteral("youtube"), QStringLiteral("discord")};
        QCOMPARE(rig.home->routing().alwaysPresets, expected);
        QCOMPARE(rig.tunnel->starts.first().presets, expected);
        // Preferences hold the presets sorted, so discord comes before youtube here although the
        // set lists them the other way round.
        QCOMPARE(rig.prefs.textList(QStringLiteral("routing_always_presets")),
                 std::optional<QStringList>(expected.sorted()));
    }

    void changingTheKeyTakesEverythingDown() {
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.startLoggedIn(HomeRig::profile(code));
        rig.home->pressPower();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        // Clears what the connect recorded, so that the journal compared below holds the key
        // removal alone.
        rig.forget();
        waitForTask(rig.home->removeKey());
        QCOMPARE(rig.view(), QStringLiteral("idle|Не подключено|"));
        QVERIFY(!rig.home->hasProfile());
        QCOMPARE(rig.home->keyText(), QString());
        QVERIFY(!rig.home->connection().sessionStart());
        QVERIFY(!rig.secrets->entries.contains(accessCode));
        // The whole list is compared, so order counts and an extra entry fails the test: the
        // tunnel stops before its document is removed, and the tray is refreshed last, once the
        // rest is down.
        QCOMPARE(rig.journal,
                 (QStringList{QStringLiteral("tunnel stop"), QStringLiteral("presence stop final"),
                              QStringLiteral("tunnel document removed"), QStringLiteral("tray refresh")}));
    }

    // A key change during a connect's profile request: the overtaken connect must not bring the key back.
    void keyChangeDuringTheRefreshKeepsTheKeyRemoved() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        rig.service->fetchGates.hold = true;
        rig.home->pressPower();
        // One waiter at the gate proves that the connect is inside its profile request; removing
        // the key earlier would not test the overtaking.
        QTRY_COMPARE(rig.service->fetchGates.waiting(), 1);
        waitForTask(rig.home->removeKey());
        rig.service->fetchGates.next()->open();
        // That nothing happens cannot be polled for, so the overtaken connect gets a moment to run
        // on before the checks.
        QTest::qWait(10);
        QVERIFY(!rig.home->hasProfile());
        QCOMPARE(rig.view(), QStringLiteral("idle|Не подключено|"));
        QVERIFY(rig.tunnel->starts.isEmpty());
    }

    void restoreFromTheServer_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("idle: stored, no reconnect") << false;
        QTest::newRow("connected: reconnects") << true;
    }
    void restoreFromTheServer() {
        QFETCH(bool, connected);
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        if (connected) {
            rig.home->pressPower();
            QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        }
        RoutingState routing = rig.home->routing();
        // Emptying the choice makes it differ from what the service holds, so the restored presets
        // can only have come from the fetch.
        routing.alwaysPresets.clear();
        waitForTask(rig.home->changeRouting(routing));
        // Drops the start and the fetch of the first connect; the counts below then belong to the
        // restore and its reconnect.
        rig.forget();
        rig.service->profiles[code] =
            HomeRig::profile(code, 3, {QStringLiteral("youtube"), QStringLiteral("vk")});
        const RoutingState restored = waitForTask(rig.home->restoreFromServer());
        const OrderedStringSet expected{QStringLiteral("youtube"), QStringLiteral("vk")};
        QCOMPARE(restored.alwaysPresets, expected);
        QCOMPARE(rig.home->routing().alwaysPresets, expected);
        QCOMPARE(rig.home->profile()->presets,
                 (QStringList{QStringLiteral("youtube"), QStringLiteral("vk")}));
        QCOMPARE(rig.messages, QStringList{QStringLiteral("Восстановлено с сервера")});
        QCOMPARE(rig.service->fetches.size(), 1);
        // A reconnect would come only after the debounce, so twice that time is waited before
        // counting: none may have run when idle, exactly one when connected.
        QTest::qWait(int(HomeRig::shortTiming().reconnectDebounce.count()) * 2);
        QCOMPARE(rig.tunnel->starts.size(), connected ? 1 : 0);
    }

    // A profile without servers is refused where it arrives, so the screen never reads a server that
    // is not there.
    void aProfileWithoutServersIsNeverTakenIntoUse_data() {
        QTest::addColumn<QString>("arrives"); // "login", "connect" or "restore"
        QTest::newRow("at login") << "login";
        QTest::newRow("refreshed before a connect") << "connect";
        QTest::newRow("restored from the settings") << "restore";
    }
    // At login there is no earlier profile to fall back on, so the client stays without one. On a
    // connect or a restore only that attempt fails, and the two-server profile already in use
    // remains.
    void aProfileWithoutServersIsNeverTakenIntoUse() {
        QFETCH(QString, arrives);
        HomeRig rig;
        const KivProfile empty = HomeRig::profile(code, 0);
        if (arrives == QLatin1String("login")) {
            rig.service->profiles.insert(code, empty);
            rig.start();
            waitForTask(rig.home->login(code));
            QVERIFY(!rig.home->hasProfile());
            QCOMPARE(rig.home->status(), QStringLiteral("Ошибка входа"));
            QCOMPARE(rig.home->detail(), QStringLiteral("В профиле нет серверов"));
            QCOMPARE(rig.home->serverTitle(), QString());
            // The checks at the end concern a profile that was in use before, which this row never
            // has.
            return;
        }
        rig.startLoggedIn(HomeRig::profile(code, 2));
        rig.service->profiles[code] = empty;
        // The two report differently: a connect shows the refusal in its view, while a restore
        // passes it to the caller as the task's failure.
        if (arrives == QLatin1String("connect")) {
            rig.home->pressPower();
            QTRY_COMPARE(rig.view(), QStringLiteral("failed|Нет связи|В профиле нет серверов"));
            QVERIFY(rig.tunnel->starts.isEmpty());
        } else {
            QCOMPARE(failureOf(rig.home->restoreFromServer()), QStringLiteral("В профиле нет серверов"));
        }
        QCOMPARE(rig.home->profile()->endpoints.size(), std::size_t(2));
        QCOMPARE(rig.home->serverTitle(), QStringLiteral("Сервер 1"));
    }

    // A profile document may leave its key's code out; the refresh then asks with the typed key and must
    // still take the fresh profile into use.
    void aRefreshedProfileWithoutACodeIsTakenIntoUse() {
        HomeRig rig;
        // The service still files the profile under the key; just the code inside the document is
        // empty.
        KivProfile withoutCode = HomeRig::profile(code, 1);
        withoutCode.code.clear();
        rig.service->profiles.insert(code, withoutCode);
        rig.storeKey(code);
        rig.start();
        QVERIFY(rig.home->hasProfile());
        rig.forget();
        KivProfile fresh = HomeRig::profile(code, 3);
        fresh.code.clear();
        rig.service->profiles[code] = fresh;
        rig.home->pressPower();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QCOMPARE(rig.service->fetches.last().first(), code);
        // Going from one server to three shows that the fresh profile replaced the old one despite
        // its empty code.
        QCOMPARE(rig.home->profile()->endpoints.size(), std::size_t(3));
    }

    // With no profile there is nothing to ask the service for, so the caller gets the current
    // routing back instead of a failure.
    void restoreWithoutAProfileReturnsTheRoutingAsIs() {
        HomeRig rig;
        rig.start();
        const RoutingState restored = waitForTask(rig.home->restoreFromServer());
        QCOMPARE(restored, rig.home->routing());
        QVERIFY(rig.service->fetches.isEmpty());
    }

    // The page gets copies and reaches the controller only through its callbacks.
    void settingsPageWorksOnCopies() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        rig.home->openSettings();
        QTRY_VERIFY(rig.ui.settings);
        SettingsPageArgs& page = *rig.ui.settings;
        QCOMPARE(page.profile->code, code);
        QCOMPARE(page.selectedEndpointId, std::optional<QString>(QStringLiteral("s1")));
        // Writing to the page's routing must leave the controller on Whitelist. Only
        // onRoutingChanged carries the change over, and it has stored the mode by the time its
        // task ends.
        page.routing.mode = ProxyMode::Blacklist;
        QCOMPARE(rig.home->routing().mode, ProxyMode::Whitelist);
        waitForTask(page.onRoutingChanged(page.routing));
        QCOMPARE(rig.home->routing().mode, ProxyMode::Blacklist);
        QCOMPARE(rig.prefs.text(QStringLiteral("routing_proxy_mode")),
                 std::optional<QString>(QStringLiteral("blacklist")));
        // This callback is not awaited, hence the polling for the new selection.
        page.onEndpointChanged(QStringLiteral("s2"));
        QTRY_COMPARE(rig.home->selectedEndpointId(), std::optional<QString>(QStringLiteral("s2")));
        QCOMPARE(rig.home->detail(), QStringLiteral("Сервер 2"));
        // The latency check is the controller's, and the page learns when a connect is under way.
        QVERIFY(page.measureLatencies);
        QVERIFY(!page.connecting());
        // Holding the tunnel start keeps the state at Connecting long enough to look at it. The
        // page asks connecting() anew each time, so the answer follows the controller although the
        // page was opened earlier.
        rig.tunnel->startGates.hold = true;
        rig.home->pressPower();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connecting);
        QVERIFY(page.connecting());
        rig.tunnel->startGates.release();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QVERIFY(!page.connecting());
        // The diagnostics report is the controller's, and it is copied to the screen's clipboard.
        const QString report = waitForTask(page.diagnosticsReport());
        QVERIFY2(report.contains(QStringLiteral("Состояние: Подключено")), qPrintable(report));
        // The access key must never appear in the report, which goes to the clipboard as it is.
        QVERIFY2(!report.contains(code), qPrintable(report));
        page.copyText(report);
        QCOMPARE(rig.ui.clipboard, report);
        // The key is removed while the settings are still open, so the page must cope with the
        // profile going away under it; opening the gate afterwards lets the page close.
        page.onChangeKey();
        QTRY_VERIFY(!rig.home->hasProfile());
        rig.ui.settingsOpen->open();
        QTRY_COMPARE(rig.journal.last(), QStringLiteral("settings closed"));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(HomeProfileTest)
#include "tst_home_profile.moc"
