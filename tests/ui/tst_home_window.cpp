/*
 * Covers the life of the window and the tray around the controller: what a close request does, how
 * the window hides, how an exit is ordered around the tunnel stop, and what the tray shows and
 * toggles. The tests act through the controller or the fake tray icon and read the results from
 * the rig's window calls, dialog counter, quit counter and shared journal, which gives the order
 * of events across the fakes. Gates hold a dialog or a tunnel stop open, so that a test can look
 * at the state in between. Whatever waits on a held gate has to be started with spawn(), since
 * waiting for its task would block the test.
 */
#include "ui/home_page_state.h"
#include "ui/home_tray.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/fake_tray_icon.h"
#include "support/home_rig.h"

#include <QTest>

namespace {
const QString code = QStringLiteral("AAAA1111");
const QString closeKey = QStringLiteral("close_action");

QStringList windowCalls(const HomeRig& rig) {
    return rig.window.calls;
}
} // namespace

class HomeWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedChoiceDecidesWithoutAsking_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QStringList>("window");
        // The dialogs column counts how often the user is asked. Only the exact words "hide" and
        // "exit" decide alone; "Hide" with a capital letter is an unknown value and is treated
        // like "ask".
        QTest::newRow("hide") << "hide" << 0 << QStringList{"hide"};
        QTest::newRow("exit") << "exit" << 0 << QStringList{"destroy"};
        QTest::newRow("ask") << "ask" << 1 << QStringList{};
        QTest::newRow("anything else") << "Hide" << 1 << QStringList{};
        QTest::newRow("nothing stored") << QString() << 1 << QStringList{};
    }

    void storedChoiceDecidesWithoutAsking() {
        QFETCH(QString, stored);
        QFETCH(int, dialogs);
        QFETCH(QStringList, window);
        // The second option gives the rig a tray. Without it the "hide" row would end in
        // "minimize", as hideMinimisesWithoutATray shows.
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.start();
        // The null string of the last row means that the key is not written at all, which is a
        // different case from a stored value that is unknown.
        if (!stored.isNull())
            rig.prefs.setText(closeKey, stored);
        waitForTask(rig.home->onCloseRequest()); // an empty answer queue answers as Escape
        QCOMPARE(rig.ui.closeDialogs, dialogs);
        QTRY_COMPARE(windowCalls(rig), window);
    }

    void twoCloseRequestsOpenOneDialog() {
        HomeRig rig;
        rig.start();
        // The held gate keeps the first dialog open, so its request is spawned and stays
        // unfinished while the second one is made.
        rig.ui.closeGates.hold = true;
        spawn(rig.home->onCloseRequest());
        QTRY_COMPARE(rig.ui.closeDialogs, 1);
        // The second request must return by itself while the first dialog is still open. If it
        // queued behind that dialog, this wait could not end before the gate is opened below.
        waitForTask(rig.home->onCloseRequest());
        QCOMPARE(rig.ui.closeDialogs, 1);
        rig.ui.closeGates.next()->open();
        QTRY_COMPARE(rig.ui.closeGates.waiting(), 0);
        rig.ui.closeGates.hold = false;
        waitForTask(rig.home->onCloseRequest()); // the dialog is closed again: a new request asks
        QCOMPARE(rig.ui.closeDialogs, 2);
    }

    void escapeStoresNothingEvenWithTheBoxTicked() {
        HomeRig rig;
        rig.start();
        // An empty optional is the answer of a dialog left by Escape. It carries neither an action
        // nor a remember flag, so there is nothing to store and nothing to do to the window.
        rig.ui.closeAnswers.push_back(std::nullopt);
        waitForTask(rig.home->onCloseRequest());
        QVERIFY(!rig.prefs.contains(closeKey));
        QVERIFY(rig.window.calls.isEmpty());
    }

    void rememberedHideIsStoredAndUsedLater() {
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.start();
        // The second field of the answer is the ticked "remember" box. With true the choice is
        // written under close_action in the same spelling the stored rows above use; with false
        // only the window is hidden.
        rig.ui.closeAnswers.push_back(CloseAnswer{CloseAction::Hide, true});
        waitForTask(rig.home->onCloseRequest());
        QCOMPARE(rig.prefs.text(closeKey), QStringLiteral("hide"));
        QCOMPARE(rig.window.calls, QStringList{"hide"});
        const CloseDialogTexts shown = *rig.ui.closeTexts;
        QCOMPARE((QStringList{shown.title, shown.text, shown.remember, shown.hide, shown.exit}),
                 (QStringList{"Скрыть или выйти?", "Скрыть — приложение останется в трее, VPN не отключится.",
                              "Запомнить выбор", "Скрыть", "Выйти"}));

        // No answer is queued for this request, so a dialog would be answered as Escape and the
        // window would not hide. The dialog count staying at 1 and the second "hide" show that the
        // stored choice was used.
        waitForTask(rig.home->onCloseRequest());
        QCOMPARE(rig.ui.closeDialogs, 1);
        QCOMPARE(rig.window.calls, (QStringList{"hide", "hide"}));
    }

    void unrememberedAnswerStoresNothing() {
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.start();
        rig.ui.closeAnswers.push_back(CloseAnswer{CloseAction::Hide, false});
        waitForTask(rig.home->onCloseRequest());
        QVERIFY(!rig.prefs.contains(closeKey));
        QCOMPARE(rig.window.calls, QStringList{"hide"});
    }

    // Where the desktop shows no tray icon, a hidden window could not come back.
    void hideMinimisesWithoutATray_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("expected");
        // Hiding takes both a tray and a desktop that shows its icon. If either is missing the
        // window is minimised, which leaves the user a way back to it.
        QTest::newRow("tray shown") << true << true << "hide";
        QTest::newRow("tray not shown") << true << false << "minimize";
        QTest::newRow("no tray") << false << false << "minimize";
    }

    void hideMinimisesWithoutATray() {
        QFETCH(bool, tray);
        QFETCH(bool, shown);
        QFETCH(QString, expected);
        HomeRig rig({HomeRig::shortTiming(), tray, shown});
        rig.start();
        waitForTask(rig.home->hideToTray());
        QCOMPARE(rig.window.calls, QStringList{expected});
    }

    // Hidden to the tray, the window's session clock stands still; shown again, it is current at once.
    void theSessionClockRunsOnlyWhileTheWindowShows() {
        HomeRig rig({HomeRig::shortTiming(), true, true});
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        waitForTask(rig.home->connectVpn());
        // The clock appears with its first tick, so the spy below is created only after that and
        // does not count the first label.
        QTRY_VERIFY(rig.home->sessionShown());
        QSignalSpy label(rig.home.get(), &HomePageState::sessionLabelChanged);
        waitForTask(rig.home->hideToTray());
        QCOMPARE(rig.window.calls, QStringList{"hide"});
        // Past the next whole second: a running clock would have changed its label by now.
        QTest::qWait(1200);
        QCOMPARE(label.count(), 0);
        // Showing the window must refresh the label at once, without waiting for the next tick.
        // About 1.2 seconds have passed since the clock appeared, which gives one change and the
        // label 00:01.
        rig.window.show();
        QCOMPARE(label.count(), 1);
        QCOMPARE(rig.home->sessionLabel(), QStringLiteral("00:01"));
    }

    // Tray and window go at once; the process itself ends only once the tunnel has stopped.
    void exitEndsTheProcessOnlyAfterTheStop() {
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.startLoggedIn(HomeRig::profile(code));
        waitForTask(rig.home->connectVpn());
        QCOMPARE(rig.home->state(), VpnUiState::Connected);
        // The tunnel stop is held from here on, and the journal is cleared so that its entries
        // come from the exit and not from the connect before it.
        rig.tunnel->stopGates.hold = true;
        rig.journal.clear();

        spawn(rig.home->exitApp());
        QTRY_COMPARE(rig.window.calls, QStringList{"destroy"});
        QVERIFY(rig.journal.contains(QStringLiteral("tray destroy")));
        QVERIFY(rig.journal.contains(QStringLiteral("presence stop final")));
        QTRY_COMPARE(rig.tunnel->stopGates.waiting(), 1);
        // With the stop waiting at its gate, the extra 50 ms give an early quit time to happen
        // before the count is checked.
        QTest::qWait(50);
        QCOMPARE(rig.quits, 0);

        rig.tunnel->stopGates.next()->open();
        QTRY_COMPARE(rig.quits, 1);
        QVERIFY(rig.journal.indexOf(QStringLiteral("tunnel stop unsettled")) <
                rig.journal.indexOf(QStringLiteral("quit")));
    }

    // A stop that never ends does not keep the process for longer than its limit, and the engine it
    // could not stop is ended directly.
    void exitGivesUpOnAHangingStopAtItsLimit() {
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.startLoggedIn(HomeRig::profile(code));
        waitForTask(rig.home->connectVpn());
        // The gate stays closed until the end of the test, so the quit below can only come from
        // the limit on the stop. The kill must stand before the quit in the journal, or the engine
        // would outlive the client.
        rig.tunnel->stopGates.hold = true;
        spawn(rig.home->exitApp());
        QTRY_COMPARE(rig.tunnel->stopGates.waiting(), 1);
        QTRY_COMPARE(rig.quits, 1);
        QVERIFY(rig.journal.indexOf(QStringLiteral("tunnel killed")) <
                rig.journal.indexOf(QStringLiteral("quit")));
        QVERIFY(!rig.home->connection().tunnelRunning());
        // The held stop is let go at last, so that it can finish while the rig it works on still
        // exists.
        rig.tunnel->stopGates.next()->open();
    }

    // Links and new starts after "Выйти" belong to the next client; the disposal that follows the exit
    // joins its stop instead of stopping a second time.
    void exitReleasesTheLinksFirstAndStopsOnce() {
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.startLoggedIn(HomeRig::profile(code));
        waitForTask(rig.home->connectVpn());
        rig.journal.clear();
        waitForTask(rig.home->exitApp());
        // Disposing after a finished exit asks for a stop again. waitUntilStopped() must then end
        // on the stop that was already made, which is why the counts below are still 1.
        rig.home->dispose();
        waitForTask(rig.home->waitUntilStopped());
        QCOMPARE(rig.quits, 1);
        QCOMPARE(rig.journal.first(), QStringLiteral("links released"));
        QCOMPARE(rig.journal.count(QStringLiteral("presence stop final")), 1);
        QCOMPARE(rig.journal.count(QStringLiteral("tunnel stop unsettled")), 1);
        // The search compares whole entries, so "tunnel stop unsettled" does not match here. Only
        // an ordinary stop made in addition to the final one would.
        QVERIFY(!rig.journal.contains(QStringLiteral("tunnel stop")));
    }

    // `kiv --quit` (the uninstaller) reaches the running client through its link socket.
    void anExitRequestFromAnotherStartExits() {
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.startLoggedIn(HomeRig::profile(code));
        waitForTask(rig.home->connectVpn());
        rig.links.askToExit();
        QTRY_COMPARE(rig.quits, 1);
        QVERIFY(!rig.home->connection().tunnelRunning());
        // The request takes the same way out as the menu's exit: the window is destroyed without a
        // close dialog or a hide before it.
        QCOMPARE(rig.window.calls, QStringList{"destroy"});
    }

    // A server chosen in the tray while a reconnect runs waits for it; when the controller goes first,
    // that wait ends while the tray is still there to finish its refresh.
    void trayChoiceWaitingOnAReconnectOutlivesTheController() {
        HomeRig rig({HomeRig::shortTiming(), false, true, true});
        rig.startLoggedIn(HomeRig::profile(code));
        waitForTask(rig.home->connectVpn());
        // The menu is filled some time after the connect, and the icon itself may not exist yet on
        // the first tries, so the check allows for a null icon and is repeated until the server s3
        // is offered.
        const auto offersServers = [&] {
            if (!rig.trayIcon)
                return false;
            for (const TrayMenuItem& item : rig.trayIcon->lastMenu())
                if (item.key == QLatin1String("ep:s3"))
                    return true;
            return false;
        };
        QTRY_VERIFY(offersServers());
        rig.tunnel->stopGates.hold = true;
        // The servers leave the menu while the reconnect runs; the second choice was made on the menu
        // still open from before.
        const QList<TrayMenuItem> menu = rig.trayIcon->lastMenu();
        // Choosing s2 starts a reconnect, whose stop is then held at the gate. One waiting stop
        // shows that the reconnect has really begun before the second choice is made.
        rig.trayIcon->choose(QStringLiteral("ep:s2"));
        QTRY_COMPARE(rig.tunnel->stopGates.waiting(), 1);
        for (const TrayMenuItem& item : menu)
            if (item.key == QLatin1String("ep:s3"))
                rig.trayIcon->chooseItem(item);
        // The short wait lets the choice of s3 reach its own wait on the reconnect. Otherwise the
        // controller could go before there is anything waiting on it.
        QTest::qWait(20);
        rig.home->dispose();
        rig.home.reset();
        QTest::qWait(20);
        // The count also shows what became of s3: a third waiting stop would mean that its choice
        // had started a reconnect of its own instead of ending with the controller.
        QCOMPARE(rig.tunnel->stopGates.waiting(), 2); // the reconnect's and the final stop's
    }

    void trayShowsTheEffectiveState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("engineHeld");
        QTest::addColumn<bool>("disconnecting");
        QTest::addColumn<int>("shown");
        // An engine that is held while the state is idle is shown as connected, since there is
        // something to switch off. A failure stays visible even with an engine held, and a
        // disconnect in progress is shown as idle although the state itself reads Connecting.
        QTest::newRow("idle, nothing held")
            << int(VpnUiState::Idle) << false << false << int(VpnUiState::Idle);
        QTest::newRow("idle, engine held")
            << int(VpnUiState::Idle) << true << false << int(VpnUiState::Connected);
        QTest::newRow("failed, engine held")
            << int(VpnUiState::Failed) << true << false << int(VpnUiState::Failed);
        QTest::newRow("disconnecting")
            << int(VpnUiState::Connecting) << true << true << int(VpnUiState::Idle);
    }

    void trayShowsTheEffectiveState() {
        QFETCH(int, state);
        QFETCH(bool, engineHeld);
        QFETCH(bool, disconnecting);
        QFETCH(int, shown);
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        if (state == int(VpnUiState::Failed)) {
            rig.tunnel->startFailure = QStringLiteral("порт занят");
            waitForTask(rig.home->connectVpn());
        }
        if (disconnecting) {
            waitForTask(rig.home->connectVpn());
            rig.tunnel->stopGates.hold = true;
            spawn(rig.home->disconnectVpn());
            QTRY_VERIFY(rig.home->connection().disconnecting());
        }
        // The flag is set on the fake directly, behind the controller's back. That is how an
        // engine can be held while the state says idle or failed; it has to come after the steps
        // above, which start and stop the tunnel themselves.
        rig.tunnel->running = engineHeld;
        // This checks the preparation, not the tray: the row is only meaningful if the controller
        // really is in the state it names.
        QCOMPARE(int(rig.home->state()), state);
        QCOMPARE(int(KivHomeTray::shownState(*rig.home)), shown);
        if (disconnecting)
            rig.tunnel->stopGates.next()->open();
    }

    // The toggle follows the shown menu: "Отключить" while an engine is held, even when the state is idle,
    // and the disconnect path for a failed state that still holds one.
    void toggleDisconnectsWhileAnEngineIsHeld_data() {
        QTest::addColumn<bool>("failedFirst");
        QTest::newRow("idle") << false;
        QTest::newRow("failed") << true;
    }

    void toggleDisconnectsWhileAnEngineIsHeld() {
        QFETCH(bool, failedFirst);
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        if (failedFirst) {
            rig.tunnel->startFailure = QStringLiteral("порт занят");
            waitForTask(rig.home->connectVpn());
            // The start failure is removed again, so that nothing in the fake tunnel stands in the
            // way of a start. If the toggle starts no tunnel below, that is the controller's
            // choice.
            rig.tunnel->startFailure.reset();
        }
        rig.tunnel->running = true;
        auto owned = std::make_unique<FakeTrayIcon>();
        // The plain pointer is taken before the icon is moved into the tray, which owns it from
        // then on. It may be used only while homeTray lives.
        FakeTrayIcon* tray = owned.get();
        KivHomeTray homeTray(*rig.home, std::move(owned), rig.window);
        waitForTask(homeTray.init());
        // In the failed state the label offers a connect, although the press still goes down the
        // disconnect path because an engine is held.
        const QString expectedLabel =
            failedFirst ? QStringLiteral("Подключить") : QStringLiteral("Отключить");
        QStringList labels;
        for (const TrayMenuItem& item : tray->lastMenu())
            labels << item.label;
        QVERIFY2(labels.contains(expectedLabel), qPrintable(labels.join(QLatin1Char(','))));
        rig.journal.clear();
        tray->choose(QStringLiteral("toggle"));
        // Both rows end in the same idle view, so the press also clears the failure. The journal
        // was emptied just before it, so a "tunnel start" entry could only come from the toggle.
        QTRY_COMPARE(rig.view(), QStringLiteral("idle|Не подключено|Отключено"));
        QVERIFY(!rig.journal.contains(QStringLiteral("tunnel start")));
        // The tray's own shutdown is waited for while the icon, the window and the controller it
        // refers to are all still there.
        waitForTask(homeTray.destroy());
    }
};

QTEST_GUILESS_MAIN(HomeWindowTest)
#include "tst_home_window.moc"
