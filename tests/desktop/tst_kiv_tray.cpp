/*
 * Drives the tray controller against a fake tray that logs each call, and checks the icon, the
 * tooltip, the menu and the actions that clicks set off. A TrayRig holds the values the controller
 * reads through callbacks, so a test changes a field and then asks for a refresh or presses a
 * button. An unforced refresh delays the menu rebuild by the debounce time, while a forced one
 * does it at once; both compare a menu key to decide whether a rebuild is needed. The last tests
 * cover the stored close action and the order of showing and focusing the window.
 */
#include "desktop/kiv_tray.h"
#include "platform/preference_store.h"
#include "support/fake_app_window.h"
#include "support/fake_tray_icon.h"
#include "core/wait_for.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

// Qt's meta-type system stores the values of test columns, so the types used as columns are
// declared to it.
Q_DECLARE_METATYPE(VpnUiState)
Q_DECLARE_METATYPE(CloseAction)
Q_DECLARE_METATYPE(TrayMenuItem)

namespace {

// A short debounce keeps the tests quick; their waits are multiples of it, so they follow when it
// changes.
const KivTrayTiming fast{40ms};

const QList<TrayEndpoint> threeServers{{QStringLiteral("a"), QStringLiteral("Амстердам")},
                                       {QStringLiteral("b"), QStringLiteral("Франкфурт")},
                                       {QStringLiteral("c"), QStringLiteral("Хельсинки")}};

// The controller on a fake tray, with the state it shows and the actions it reports.
struct TrayRig {
    // Members are built in this order and destroyed in reverse, so the controller, declared last,
    // finds the tray and the values ready and goes away before them.
    FakeTrayIcon tray;
    VpnUiState state = VpnUiState::Idle;
    QList<TrayEndpoint> endpoints;
    std::optional<QString> selected;
    QStringList actions;
    KivTrayController controller;

    // callbacks() captures this, so the rig has to stay where it was built; a copied or moved rig
    // would leave the callbacks pointing at the old one.
    explicit TrayRig(KivTrayTiming timing = fast) : controller(tray, callbacks(), timing) {}

    KivTrayController::Callbacks callbacks() {
        // A QCoro task starts running when it is called and this one never suspends, so the action
        // is recorded before the call returns. Tests can then compare the list without waiting.
        auto record = [this](QString action) -> QCoro::Task<> {
            actions.append(action);
            co_return;
        };
        // The first three read the fields at the time of the call, so a later change to the rig is
        // seen at the next refresh. The entries are positional and have to keep the order of the
        // fields in Callbacks.
        return {[this] { return state; },
                [this] { return endpoints; },
                [this] { return selected; },
                [this] { actions.append(QStringLiteral("show")); },
                [record] { return record(QStringLiteral("toggle")); },
                [record](QString id) { return record(QStringLiteral("select:") + id); },
                [record] { return record(QStringLiteral("exit")); }};
    }

    // A failure inside the task is thrown out of this call, which refusedMenuIsHandedOverAgain
    // relies on.
    void run(QCoro::Task<> task) { waitForTask(std::move(task)); }
};

// "key=label" per item, "---" per well-formed separator.
QStringList describe(const QList<TrayMenuItem>& items) {
    QStringList lines;
    for (const TrayMenuItem& item : items) {
        // A malformed item is marked "bad" in its line, so a wrong type or disabled flag fails the
        // same list comparison as a wrong label. A disabled exit item would read "exit=Выйти bad".
        if (item.isSeparator())
            lines.append(item.key.isEmpty() && item.label.isEmpty() && item.disabled
                             ? QStringLiteral("---")
                             : QStringLiteral("bad ---"));
        else
            lines.append(item.key + QLatin1Char('=') + item.label +
                         (item.type == QLatin1String("normal") && !item.disabled ? QString()
                                                                                 : QStringLiteral(" bad")));
    }
    return lines;
}

QString icon(const char* name) {
    return QStringLiteral("assets/icons/") + QLatin1String(name) + QStringLiteral(".ico");
}

} // namespace

class KivTrayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultTimingDebouncesMenuRebuildsFor400ms() { QCOMPARE(KivTrayTiming{}.menuDebounce, 400ms); }

    void iconAndTooltipFollowTheState_data() {
        QTest::addColumn<VpnUiState>("state");
        QTest::addColumn<QString>("iconPath");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("idle") << VpnUiState::Idle << icon("tray_idle") << QStringLiteral("Kiv · отключено");
        QTest::newRow("connecting") << VpnUiState::Connecting << icon("tray_connecting")
                                    << QStringLiteral("Kiv · подключение…");
        QTest::newRow("connected") << VpnUiState::Connected << icon("tray_connected")
                                   << QStringLiteral("Kiv · подключено");
        QTest::newRow("failed") << VpnUiState::Failed << icon("tray_failed")
                                << QStringLiteral("Kiv · ошибка");
        // A value beyond the four named states gets the failed icon and text.
        QTest::newRow("past the last")
            << VpnUiState(4) << icon("tray_failed") << QStringLiteral("Kiv · ошибка");
    }

    void iconAndTooltipFollowTheState() {
        QFETCH(VpnUiState, state);
        QFETCH(QString, iconPath);
        QFETCH(QString, toolTip);
        QCOMPARE(trayIconAsset(state), iconPath);
        TrayRig rig;
        // Set before init, because init itself draws the first icon and tooltip.
        rig.state = state;
        rig.run(rig.controller.init());
        QCOMPARE(rig.tray.icons().last(), iconPath);
        QCOMPARE(rig.tray.toolTips().last(), toolTip);
        // Checks the separator by its code point, so a mix-up with a similar-looking dot in the
        // literals would be noticed.
        QVERIFY(toolTip.contains(QChar(0x00B7)));
    }

    void menuFollowsTheState_data() {
        QTest::addColumn<VpnUiState>("state");
        QTest::addColumn<int>("servers");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("key");
        // The head already ends with a separator and the tail begins with one; a server list
        // brings one more between the toggle and the servers.
        const QStringList head{QStringLiteral("show=Открыть окно"), QStringLiteral("---")};
        const QStringList tail{QStringLiteral("---"), QStringLiteral("exit=Выйти")};
        const QString connect = QStringLiteral("toggle=Подключить");
        // The key lists the state, a servers marker, the selected id and then the ids in menu
        // order: b is selected among a, b and c. Titles are not part of it.
        QTest::newRow("connected, second selected")
            << VpnUiState::Connected << 3 << std::optional<QString>(QStringLiteral("b"))
            << head +
                   QStringList{QStringLiteral("toggle=Отключить"), QStringLiteral("---"),
                               QStringLiteral("ep:a=Амстердам"), QStringLiteral("ep:b=✓ Франкфурт"),
                               QStringLiteral("ep:c=Хельсинки")} +
                   tail
            << QStringLiteral("connected|servers|b|a|b|c");
        // Without a selection its place in the key stays empty, giving two bars in a row, so the
        // ids keep their positions.
        QTest::newRow("connected, none selected")
            << VpnUiState::Connected << 3 << std::optional<QString>()
            << head +
                   QStringList{QStringLiteral("toggle=Отключить"), QStringLiteral("---"),
                               QStringLiteral("ep:a=Амстердам"), QStringLiteral("ep:b=Франкфурт"),
                               QStringLiteral("ep:c=Хельсинки")} +
                   tail
            << QStringLiteral("connected|servers||a|b|c");
        // With an empty server list the selection is left out of the key, even though b is still
        // set.
        QTest::newRow("connected, no servers")
            << VpnUiState::Connected << 0 << std::optional<QString>(QStringLiteral("b"))
            << head + QStringList{QStringLiteral("toggle=Отключить")} + tail
            << QStringLiteral("connected|noservers");
        // Servers are listed only while connected: three are supplied here, yet neither the menu
        // nor the key shows them.
        QTest::newRow("idle with servers")
            << VpnUiState::Idle << 3 << std::optional<QString>(QStringLiteral("b"))
            << head + QStringList{connect} + tail << QStringLiteral("idle|noservers");
        QTest::newRow("connecting") << VpnUiState::Connecting << 3
                                    << std::optional<QString>(QStringLiteral("b"))
                                    << head + QStringList{QStringLiteral("toggle=Отменить")} + tail
                                    << QStringLiteral("connecting|noservers");
        QTest::newRow("failed") << VpnUiState::Failed << 3 << std::optional<QString>(QStringLiteral("b"))
                                << head + QStringList{connect} + tail << QStringLiteral("failed|noservers");
    }

    void menuFollowsTheState() {
        QFETCH(VpnUiState, state);
        QFETCH(int, servers);
        QFETCH(std::optional<QString>, selected);
        QFETCH(QStringList, items);
        QFETCH(QString, key);
        TrayRig rig;
        rig.state = state;
        // first(0) gives an empty list and first(3) the full one.
        rig.endpoints = threeServers.first(servers);
        rig.selected = selected;
        rig.run(rig.controller.init());
        QCOMPARE(describe(rig.tray.lastMenu()), items);
        QCOMPARE(rig.controller.menuKey(), std::optional<QString>(key));
    }

    void unforcedRefreshWorksOnlyWhileInitialised_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("before init") << false;
        QTest::newRow("after destroy") << true;
    }

    void unforcedRefreshWorksOnlyWhileInitialised() {
        QFETCH(bool, destroyed);
        TrayRig rig;
        if (destroyed) {
            rig.run(rig.controller.init());
            rig.state = VpnUiState::Connecting;
            rig.run(rig.controller.refreshMenu()); // leaves a rebuild pending, which destroy cancels
            rig.run(rig.controller.destroy());
            QCOMPARE(rig.tray.calls.last().op, QStringLiteral("destroy"));
            // The click comes after destroy, so it must not reach the show callback.
            rig.tray.pressLeft();
            QCOMPARE(rig.actions, QStringList());
        }
        rig.tray.calls.clear();
        rig.state = VpnUiState::Connected;
        rig.run(rig.controller.refreshMenu());
        // Three debounce times, 120 ms, are enough for a scheduled rebuild to have run, so no
        // calls means none was scheduled.
        QTest::qWait(3 * fast.menuDebounce.count());
        QCOMPARE(rig.tray.calls.size(), 0);

        // A forced refresh works without init, and also after destroy: it sets the icon and hands
        // over a menu.
        rig.run(rig.controller.refreshMenu(true));
        QCOMPARE(rig.tray.icons(), QStringList{icon("tray_connected")});
        QCOMPARE(rig.tray.menus().size(), 1);
        QVERIFY(describe(rig.tray.lastMenu()).contains(QStringLiteral("toggle=Отключить")));
    }

    void unforcedRefreshesInABurstGiveOneRebuildAfterTheLast() {
        // The refreshes come about 50 ms apart, well inside 200 ms, so each one arrives while the
        // rebuild is still pending and has to restart the wait.
        const KivTrayTiming timing{200ms};
        TrayRig rig(timing);
        rig.state = VpnUiState::Connected;
        rig.endpoints = threeServers;
        rig.run(rig.controller.init());
        rig.tray.calls.clear();

        // Each refresh asks for a different menu, so only the debounce can make them one rebuild.
        const QStringList ids{"a", "b", "c"};
        for (const QString& id : ids) {
            if (id != ids.first())
                QTest::qWait(50);
            rig.selected = id;
            rig.run(rig.controller.refreshMenu());
        }
        const qint64 lastRefreshAt = rig.tray.now();
        QTRY_COMPARE_WITH_TIMEOUT(rig.tray.menus().size(), 1, 3000);
        // Another 400 ms gives a second, unwanted rebuild time to appear before the count is
        // checked.
        QTest::qWait(2 * timing.menuDebounce.count());

        const auto rebuilds = rig.tray.callsOf(QStringLiteral("menu"));
        QCOMPARE(rebuilds.size(), 1);
        // A tenth of slack, 180 ms instead of 200, allows for a timer firing a little early and
        // for the start time being read after the refresh call has returned.
        QVERIFY2(rebuilds[0].atMs - lastRefreshAt >= timing.menuDebounce.count() * 9 / 10,
                 qPrintable(QString::number(rebuilds[0].atMs - lastRefreshAt)));
        // The key names c, the last selection, so the rebuild uses the values current when it
        // runs, not those of the first request.
        QCOMPARE(rig.controller.menuKey(),
                 std::optional<QString>(QStringLiteral("connected|servers|c|a|b|c")));
        QCOMPARE(rig.tray.icons(), QStringList()); // the state never changed
    }

    void rightButtonShowsACurrentMenuAndDefersChangesUntilItCloses() {
        TrayRig rig;
        rig.endpoints = threeServers;
        rig.run(rig.controller.init());
        rig.tray.calls.clear();

        // No refresh is requested for this change, so the right click itself has to bring the tray
        // up to date.
        rig.state = VpnUiState::Connecting;
        rig.tray.pressRight();
        QTRY_VERIFY(rig.tray.menuOnScreen());
        QStringList ops;
        for (const auto& call : rig.tray.calls)
            ops.append(call.op);
        // The order matters: the menu has to be handed over before the popup, or the user would
        // see the old one.
        QCOMPARE(ops, (QStringList{"icon", "tooltip", "menu", "popup"}));
        QVERIFY(describe(rig.tray.lastMenu()).contains(QStringLiteral("toggle=Отменить")));

        rig.state = VpnUiState::Connected;
        // While the menu is on screen the icon still changes, but neither a forced nor an unforced
        // refresh replaces the menu.
        rig.run(rig.controller.refreshMenu(true));
        rig.run(rig.controller.refreshMenu());
        QTest::qWait(3 * fast.menuDebounce.count());
        QCOMPARE(rig.tray.icons().last(), icon("tray_connected"));
        QCOMPARE(rig.tray.menus().size(), 1);

        rig.tray.closeMenu();
        // Closing the menu releases the held change without another refresh call.
        QTRY_COMPARE(rig.tray.menus().size(), 2);
        QVERIFY(describe(rig.tray.lastMenu()).contains(QStringLiteral("toggle=Отключить")));
    }

    void onlyWhatTheMenuShowsRebuildsIt_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("a server's title") << "title" << false;
        QTest::newRow("the selection") << "selection" << true;
        QTest::newRow("the server list") << "list" << true;
    }

    void onlyWhatTheMenuShowsRebuildsIt() {
        QFETCH(QString, change);
        QFETCH(bool, rebuilt);
        TrayRig rig;
        rig.state = VpnUiState::Connected;
        rig.endpoints = threeServers;
        rig.selected = QStringLiteral("a");
        rig.run(rig.controller.init());
        // init has already handed over a menu, so the rebuild is counted from here.
        const int before = rig.tray.menus().size();

        if (change == QLatin1String("title"))
            rig.endpoints[1].title = QStringLiteral("Франкфурт 2");
        else if (change == QLatin1String("selection"))
            rig.selected = QStringLiteral("c");
        else
            rig.endpoints.removeLast();
        // Forcing skips the debounce but not the key comparison. A changed title leaves the key as
        // it was, so that row expects no rebuild, although the label would differ.
        rig.run(rig.controller.refreshMenu(true));
        QCOMPARE(rig.tray.menus().size(), before + (rebuilt ? 1 : 0));
    }

    void menuChoicesReachTheCallbacks_data() {
        QTest::addColumn<TrayMenuItem>("item");
        QTest::addColumn<QStringList>("actions");
        const QString label = QStringLiteral("x");
        QTest::newRow("show") << TrayMenuItem::normal("show", label) << QStringList{"show"};
        QTest::newRow("toggle") << TrayMenuItem::normal("toggle", label) << QStringList{"toggle"};
        QTest::newRow("exit") << TrayMenuItem::normal("exit", label) << QStringList{"exit"};
        QTest::newRow("server") << TrayMenuItem::normal("ep:b", label) << QStringList{"select:b"};
        // All that follows "ep:" is the id, so an empty id is still passed on as a selection.
        QTest::newRow("server with an empty id")
            << TrayMenuItem::normal("ep:", label) << QStringList{"select:"};
        QTest::newRow("separator") << TrayMenuItem::separator() << QStringList();
        QTest::newRow("unknown key") << TrayMenuItem::normal("eject", label) << QStringList();
    }

    void menuChoicesReachTheCallbacks() {
        QFETCH(TrayMenuItem, item);
        QFETCH(QStringList, actions);
        TrayRig rig;
        rig.run(rig.controller.init());
        // The item need not be in the current menu: the rig is idle and has no servers, so the
        // choice is resolved from the item's key alone.
        rig.tray.chooseItem(item);
        QCOMPARE(rig.actions, actions);
    }

    void leftButtonShowsTheWindowAndRefreshes() {
        TrayRig rig;
        rig.run(rig.controller.init());
        rig.tray.calls.clear();
        rig.state = VpnUiState::Failed;
        rig.tray.pressLeft();
        QCOMPARE(rig.actions, QStringList{"show"});
        // The show action is recorded during the click, but the refresh it starts may finish
        // later, so the menu is waited for.
        QTRY_COMPARE(rig.tray.menus().size(), 1);
        QCOMPARE(rig.tray.icons(), QStringList{icon("tray_failed")});
    }

    void iconIsSetAgainWhenTheStateMovesWhileItIsSet() {
        TrayRig rig;
        rig.run(rig.controller.init());
        rig.tray.calls.clear();
        rig.state = VpnUiState::Connecting;
        // Moves the state on while the connecting icon is being set, so the controller has to look
        // at the state again afterwards and set a second icon.
        rig.tray.whenIconSet = [&rig](const QString&) {
            rig.state = VpnUiState::Connected;
            rig.tray.whenIconSet = nullptr;
        };
        rig.run(rig.controller.refreshMenu(true));
        QCOMPARE(rig.tray.icons(), (QStringList{icon("tray_connecting"), icon("tray_connected")}));
        // The tooltip is set once, for the final state, and not for the connecting icon that was
        // overtaken.
        QCOMPARE(rig.tray.toolTips(), QStringList{QStringLiteral("Kiv · подключено")});

        rig.tray.calls.clear();
        rig.run(rig.controller.refreshMenu()); // the newer state is the one recorded as shown
        QCOMPARE(rig.tray.icons(), QStringList());
    }

    void iconUpdatesRunInOrderAndAFailureStaysWithItsCaller() {
        TrayRig rig;
        rig.run(rig.controller.init());
        rig.tray.calls.clear();
        // init has already started an icon update, so the count below is taken relative to this
        // value.
        const int started = rig.tray.iconsStarted;
        rig.tray.holdIcons = true;
        rig.tray.failNextIcon = true;

        rig.state = VpnUiState::Connecting;
        // Kept instead of waited for, so that both updates are under way together. The first stops
        // at the held icon, and the state changes before the second begins.
        QCoro::Task<> first = rig.controller.refreshMenu(true);
        rig.state = VpnUiState::Connected;
        QCoro::Task<> second = rig.controller.refreshMenu(true);
        QCOMPARE(rig.tray.iconsStarted - started, 1); // the second waits for the first

        rig.tray.releaseIcons();
        // The failure comes out of the first task alone; the second still gets its turn and
        // completes. The log then holds only the connected icon.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitForTask(std::move(first)));
        waitForTask(std::move(second));
        QCOMPARE(rig.tray.icons(), QStringList{icon("tray_connected")});
        QCOMPARE(rig.tray.toolTips(), QStringList{QStringLiteral("Kiv · подключено")});
    }

    void failedTooltipStillCountsAsShown() {
        TrayRig rig;
        rig.run(rig.controller.init());
        rig.tray.failNextToolTip = true;
        rig.state = VpnUiState::Failed;
        // The refused tooltip does not make this call throw, unlike a refused menu or icon.
        rig.run(rig.controller.refreshMenu(true));
        QCOMPARE(rig.tray.icons().last(), icon("tray_failed"));
        rig.tray.calls.clear();
        // The failed state already counts as shown, so this refresh does not set the icon again.
        rig.run(rig.controller.refreshMenu());
        QCOMPARE(rig.tray.icons(), QStringList());
    }

    void refusedMenuIsHandedOverAgain() {
        TrayRig rig;
        rig.run(rig.controller.init());
        rig.tray.failNextMenu = true;
        rig.state = VpnUiState::Connected;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rig.run(rig.controller.refreshMenu(true)));
        // The state is the same as in the failed attempt, so a menu is handed over only because
        // the refused one was not recorded as shown.
        rig.run(rig.controller.refreshMenu(true));
        QVERIFY(describe(rig.tray.lastMenu()).contains(QStringLiteral("toggle=Отключить")));
    }

    void closeActionIsReadFromTheStore_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<CloseAction>("action");
        QTest::newRow("nothing stored") << QVariant() << CloseAction::Ask;
        QTest::newRow("ask") << QVariant("ask") << CloseAction::Ask;
        QTest::newRow("hide") << QVariant("hide") << CloseAction::Hide;
        QTest::newRow("exit") << QVariant("exit") << CloseAction::Exit;
        // The match is exact and case-sensitive; text that is not one of the three values falls
        // back to asking.
        QTest::newRow("other case") << QVariant("Hide") << CloseAction::Ask;
        QTest::newRow("other text") << QVariant("minimize") << CloseAction::Ask;
        QTest::newRow("empty text") << QVariant("") << CloseAction::Ask;
        QTest::newRow("not a text") << QVariant(true) << CloseAction::Ask;
    }

    void closeActionIsReadFromTheStore() {
        QFETCH(QVariant, stored);
        QFETCH(CloseAction, action);
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("p.json")));
        // The setter follows the type of the value, so the bool row stores a real boolean instead
        // of the text "true". An invalid QVariant stores nothing.
        if (stored.typeId() == QMetaType::Bool)
            store.setBool(QStringLiteral("close_action"), stored.toBool());
        else if (stored.isValid())
            store.setText(QStringLiteral("close_action"), stored.toString());
        QCOMPARE(waitForTask(loadCloseAction(store)), action);
    }

    void closeActionIsStoredAsText_data() {
        QTest::addColumn<CloseAction>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("ask") << CloseAction::Ask << "ask";
        QTest::newRow("hide") << CloseAction::Hide << "hide";
        QTest::newRow("exit") << CloseAction::Exit << "exit";
    }

    void closeActionIsStoredAsText() {
        QFETCH(CloseAction, action);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.json"));
        {
            // This store is destroyed at the end of the block, so the one opened next can get the
            // value only from the file.
            PreferenceStore store(file);
            waitForTask(saveCloseAction(store, action));
        }
        PreferenceStore reopened(file);
        // The raw text is checked as well as the round trip, because a changed spelling could
        // still load correctly here yet not match files saved earlier.
        QCOMPARE(reopened.text(QStringLiteral("close_action")), std::optional<QString>(text));
        QCOMPARE(waitForTask(loadCloseAction(reopened)), action);
    }

    void showAndFocusWindowShowsFirst() {
        FakeAppWindow window;
        waitForTask(showAndFocusWindow(window));
        // A hidden window cannot take the focus, so the order of the two calls is part of the
        // check.
        QCOMPARE(window.calls, (QStringList{"show", "focus"}));
    }
};

QTEST_MAIN(KivTrayTest)
#include "tst_kiv_tray.moc"
