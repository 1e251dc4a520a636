/*
 * Checks the tray icon from three sides: the images in the resources, the calls that must still
 * complete where there is no notification area, and the menu whose actions report to a
 * TrayListener. The tray's calls return tasks that waitForTask runs to their end; the pop-up test
 * alone holds its task open to look at the menu meanwhile. Entries are chosen by triggering their
 * QAction, so no pointer or visible icon is needed.
 */
#include "desktop/kiv_tray.h"
#include "desktop/system_tray_icon.h"
#include "core/wait_for.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QTimer>
#include <QtTest>

// Lets the enum travel through QVariant, which addColumn and QFETCH need. The macro has to stand
// at global scope, before the first use of the type as a column.
Q_DECLARE_METATYPE(VpnUiState)

namespace {

// Stores copies of the chosen items, so they can still be compared after the menu changes. Button
// presses are ignored.
struct RecordingListener : TrayListener {
    QList<TrayMenuItem> chosen;
    void onIconLeftDown() override {}
    void onIconRightDown() override {}
    void onMenuItemChosen(const TrayMenuItem& item) override { chosen.append(item); }
};

// Only the third entry's label varies, so the item at index 2 tells which of two menus it came
// from.
QList<TrayMenuItem> menuOf(const QString& toggleLabel) {
    return {TrayMenuItem::normal(QStringLiteral("show"), QStringLiteral("Открыть окно")),
            TrayMenuItem::separator(), TrayMenuItem::normal(QStringLiteral("toggle"), toggleLabel)};
}

} // namespace

class SystemTrayIconTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void iconsShipInTheResourcesInTheirStateColours_data() {
        QTest::addColumn<VpnUiState>("state");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("idle") << VpnUiState::Idle << QColor(0x8B, 0x92, 0x9A);
        QTest::newRow("connecting") << VpnUiState::Connecting << QColor(0xE6, 0xA7, 0x00);
        QTest::newRow("connected") << VpnUiState::Connected << QColor(0x2B, 0xB6, 0x73);
        QTest::newRow("failed") << VpnUiState::Failed << QColor(0xE0, 0x45, 0x45);
    }

    void iconsShipInTheResourcesInTheirStateColours() {
        QFETCH(VpnUiState, state);
        QFETCH(QColor, colour);
        const QIcon icon(QStringLiteral(":/") + trayIconAsset(state));
        QVERIFY(!icon.isNull());
        for (int size : {16, 32}) {
            // Asks for the exact size first, because pixmap() would scale a larger image down and
            // hide a missing one.
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
            // A point of the badge clear of its outline and of the symbol in its middle.
            const QColor sample = icon.pixmap(size, size).toImage().pixelColor(size * 3 / 16, size * 3 / 16);
            // The sample lies at (3, 3) for size 16 and at (6, 6) for size 32. Each channel may be
            // off by at most 11, and the pixel must be fully opaque.
            QVERIFY2(qAbs(sample.red() - colour.red()) < 12 && qAbs(sample.green() - colour.green()) < 12 &&
                         qAbs(sample.blue() - colour.blue()) < 12 && sample.alpha() == 255,
                     qPrintable(sample.name(QColor::HexArgb)));
        }
    }

    void withoutANotificationAreaEverythingStillAnswers() {
        SystemTrayIcon tray;
        QVERIFY(!tray.available()); // the offscreen platform has none
        waitForTask(tray.setIcon(trayIconAsset(VpnUiState::Connected)));
        waitForTask(tray.setToolTip(QStringLiteral("Kiv · подключено")));
        waitForTask(tray.setContextMenu(menuOf(QStringLiteral("Отключить"))));
        waitForTask(tray.destroy());
        // destroy() takes the menu away, yet the two calls that follow must still complete rather
        // than fail or hang.
        QVERIFY(!tray.menu());
        waitForTask(tray.popUpContextMenu());
        waitForTask(tray.setIcon(trayIconAsset(VpnUiState::Idle)));
    }

    void unreadableIconFails() {
        SystemTrayIcon tray;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 waitForTask(tray.setIcon(QStringLiteral("assets/icons/none.ico"))));
    }

    void choosingAnEntryReportsTheItemOfTheLatestMenu() {
        SystemTrayIcon tray;
        RecordingListener listener;
        tray.subscribe(&listener);
        waitForTask(tray.setContextMenu(menuOf(QStringLiteral("Подключить"))));
        waitForTask(tray.setContextMenu(menuOf(QStringLiteral("Отключить"))));

        // Fetched after the second setContextMenu, so the pointers belong to the menu now in
        // place.
        const QList<QAction*> actions = tray.menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("Открыть окно"));
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(actions[2]->isEnabled());
        actions[2]->trigger();
        // The expected item is built afresh, so this compares by value; its label shows that the
        // later menu is the one reported.
        QCOMPARE(listener.chosen, QList<TrayMenuItem>{menuOf(QStringLiteral("Отключить"))[2]});

        tray.unsubscribe(&listener);
        // The action still triggers, but the count must stay at 1 because nobody is subscribed any
        // more.
        actions[0]->trigger();
        QCOMPARE(listener.chosen.size(), 1);
    }

    void popUpEndsWhenTheMenuCloses() {
        SystemTrayIcon tray;
        waitForTask(tray.setContextMenu(menuOf(QStringLiteral("Подключить"))));
        // A QCoro task starts running when it is called, up to its first suspension, so the menu
        // is already visible before anything waits on the task.
        QCoro::Task<> popUp = tray.popUpContextMenu();
        QVERIFY(tray.menu()->isVisible());
        QVERIFY(!popUp.isReady());
        // The timer can fire only once waitForTask runs the event loop. With the menu as its
        // context object, it is dropped if the menu goes first.
        QTimer::singleShot(20, tray.menu(), &QMenu::hide);
        waitForTask(std::move(popUp));
        QVERIFY(!tray.menu()->isVisible());
    }
};

// Menus and pixmaps need a full QApplication, so the guiless main would not do here.
QTEST_MAIN(SystemTrayIconTest)
#include "tst_system_tray_icon.moc"
