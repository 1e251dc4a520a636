// The main screen as the user meets it: the real window and dialogs over the controller on fakes.
#include "app/home_screen.h"
#include "app/kiv_app.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "desktop/kiv_tray.h"
#include "platform/app_window.h"
#include "platform/preference_store.h"
#include "support/fake_tray_icon.h"
#include "support/home_fakes.h"
#include "support/home_rig.h"
#include "theme/kiv_theme.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The application's window over a controller on fakes, with a tray the desktop shows.
struct ScreenRig {
    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    KivThemeController theme{prefs};
    KivApp app{theme, [] { return false; }};
    QStringList journal;
    FakeTunnel* tunnel = nullptr;
    FakeService* service = nullptr;
    MemorySecretStore* secrets = nullptr;
    FakeDeepLinks links;
    int quits = 0;
    std::unique_ptr<HomeScreen> screen;

    ScreenRig() {
        theme.load();
        if (!app.load())
            qFatal("the main window did not load");
        HomePageParts parts;
        auto tunnelFake = std::make_unique<FakeTunnel>(journal);
        auto serviceFake = std::make_unique<FakeService>(journal);
        auto secretsFake = std::make_unique<MemorySecretStore>();
        tunnel = tunnelFake.get();
        service = serviceFake.get();
        secrets = secretsFake.get();
        parts.tunnel = std::move(tunnelFake);
        parts.api = std::move(serviceFake);
        parts.presence = std::make_unique<FakePresence>(journal);
        parts.secrets = std::move(secretsFake);
        parts.links = &links;
        parts.theme = &theme;
        screen = std::make_unique<HomeScreen>(
            app, prefs, std::move(parts), [] { return std::make_unique<FakeTrayIcon>(); },
            [this] { ++quits; }, HomeRig::shortTiming());
    }

    ~ScreenRig() {
        if (screen)
            waitForTask(screen->shutDown());
    }

    void start() {
        screen->start();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(!home().booting());
    }

    QQuickWindow* window() const { return app.window(); }
    HomePageState& home() { return screen->state(); }

    QObject* find(const char* name) const { return window()->findChild<QObject*>(QString::fromLatin1(name)); }
    QQuickItem* item(const char* name) const { return qobject_cast<QQuickItem*>(find(name)); }
    // Whether the item exists and is shown, with all its parents.
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->opacity() > 0;
    }
    bool popupOpen(const char* name) const {
        QObject* popup = find(name);
        return popup && popup->property("opened").toBool();
    }

    void click(const char* name) {
        QQuickItem* target = item(name);
        QVERIFY2(target, name);
        QTRY_VERIFY2(target->isVisible() && target->isEnabled(), name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
};

QString textOf(QObject* object) {
    return object ? object->property("text").toString() : QString();
}

} // namespace

class HomeScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A broken binding or a missing QML type only ever shows up as a warning.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/"))); }

    void aTypedKeyLogsInAndShowsTheHomeView() {
        ScreenRig rig;
        rig.service->profiles.insert(QStringLiteral("ABCD2345"),
                                     HomeRig::profile(QStringLiteral("ABCD2345")));
        rig.start();
        QVERIFY(rig.shown("loginView"));
        QCOMPARE(textOf(rig.find("loginHint")), QStringLiteral("Нажми +, чтобы добавить ключ"));

        rig.click("addKeyButton");
        QTRY_VERIFY(rig.popupOpen("addKeySheet"));
        rig.click("addKeyTyped");
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        QVERIFY(!rig.popupOpen("addKeySheet"));
        QQuickItem* field = rig.item("keyField");
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char key : QByteArrayLiteral("abcd-2345"))
            QTest::keyClick(rig.window(), key);
        QTest::keyClick(rig.window(), Qt::Key_Return);

        QTRY_VERIFY(rig.shown("homeView"));
        QVERIFY(!rig.popupOpen("keyDialog"));
        QCOMPARE(textOf(rig.find("displayName")), QStringLiteral("ABCD2345"));
        QCOMPARE(textOf(rig.find("status")), QStringLiteral("Не подключено"));
        QCOMPARE(textOf(rig.find("serverTitle")), QStringLiteral("Сервер 1"));
        QCOMPARE(rig.screen->ui().openQuestions(), 0);
    }

    void anEmptyKeyShowsTheErrorLookAndTheMessage() {
        ScreenRig rig;
        rig.start();
        rig.home().addKeyManual();
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        rig.click("keySubmit");

        QTRY_COMPARE(rig.home().status(), QStringLiteral("Не похоже на ключ Kiv"));
        const QColor errorColour = rig.app.palette().colors().value(QStringLiteral("error")).value<QColor>();
        QTRY_COMPARE(rig.find("loginHint")->property("color").value<QColor>().name(), errorColour.name());
        QTRY_VERIFY(rig.shown("messageBar"));
        QCOMPARE(textOf(rig.find("messageBar")),
                 QStringLiteral("Нужен 8-символьный ключ (как в QR из админки)"));
    }

    void cancellingOrDismissingTheKeyDialogChangesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Отмена") << false;
        QTest::newRow("Escape") << true;
    }
    void cancellingOrDismissingTheKeyDialogChangesNothing() {
        QFETCH(bool, escape);
        ScreenRig rig;
        rig.start();
        const QString statusBefore = rig.home().status();
        rig.home().addKeyManual();
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        if (escape)
            QTest::keyClick(rig.window(), Qt::Key_Escape);
        else
            rig.click("keyCancel");
        QTRY_COMPARE(rig.screen->ui().openQuestions(), 0);
        QCOMPARE(rig.home().status(), statusBefore);
        QVERIFY(rig.service->fetches.isEmpty());
    }

    void aRememberedHideAnswerHidesWithoutAskingAgain() {
        ScreenRig rig;
        rig.start();
        QVERIFY(!rig.window()->close());
        QTRY_VERIFY(rig.popupOpen("closeDialog"));
        rig.click("closeRemember");
        rig.click("closeHide");

        QTRY_VERIFY(!rig.window()->isVisible());
        QCOMPARE(waitForTask(loadCloseAction(rig.prefs)), CloseAction::hide);
        rig.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window()));
        QVERIFY(!rig.window()->close());
        QTRY_VERIFY(!rig.window()->isVisible());
        QVERIFY(!rig.popupOpen("closeDialog"));
    }

    void escapeClosesTheCloseDialogAndStoresNothing() {
        ScreenRig rig;
        rig.start();
        QVERIFY(!rig.window()->close());
        QTRY_VERIFY(rig.popupOpen("closeDialog"));
        rig.click("closeRemember");
        QTest::keyClick(rig.window(), Qt::Key_Escape);

        QTRY_VERIFY(!rig.popupOpen("closeDialog"));
        QTRY_COMPARE(rig.screen->ui().openQuestions(), 0);
        QVERIFY(rig.window()->isVisible());
        QVERIFY(!rig.prefs.contains(QStringLiteral("close_action")));
        QCOMPARE(rig.quits, 0);
    }

    void aNewQuestionDismissesTheOneStillOpen() {
        ScreenRig rig;
        rig.start();
        QmlHomePageUi& ui = rig.screen->ui();
        std::optional<std::optional<QString>> first;
        spawnInto(ui.askKey(QStringLiteral("ONE")), first);
        QTRY_VERIFY(rig.popupOpen("keyDialog"));
        std::optional<std::optional<QString>> second;
        spawnInto(ui.askKey(QStringLiteral("TWO")), second);

        QTRY_VERIFY(first.has_value());
        QCOMPARE(*first, std::nullopt);
        QCOMPARE(textOf(rig.find("keyField")), QStringLiteral("TWO"));
        rig.click("keySubmit");
        QTRY_VERIFY(second.has_value());
        QCOMPARE(*second, std::optional<QString>(QStringLiteral("TWO")));
    }

    void bannersFollowTheController() {
        ScreenRig rig;
        rig.secrets->entries.insert(QStringLiteral("access_code"), QStringLiteral("ABCD2345"));
        rig.service->profiles.insert(QStringLiteral("ABCD2345"),
                                     HomeRig::profile(QStringLiteral("ABCD2345")));
        rig.start();
        QTRY_VERIFY(rig.shown("homeView"));
        QVERIFY(!rig.find("failoverBanner"));

        rig.tunnel->startGates.hold = true;
        rig.click("powerButton");
        QTRY_VERIFY(rig.find("failoverBanner"));
        QCOMPARE(rig.find("failoverBanner")->property("title").toString(), QStringLiteral("Сервер 2"));
        QVERIFY(rig.shown("cancelHint"));

        rig.tunnel->resetFailure = QStringLiteral("reset refused");
        rig.home().resetFromBanner();
        QTRY_VERIFY(rig.find("zombieBanner"));
        QTRY_VERIFY(!rig.find("failoverBanner"));
        rig.find("zombieBanner")->metaObject()->invokeMethod(rig.find("zombieBanner"), "dismissChosen");
        QTRY_VERIFY(!rig.find("zombieBanner"));
    }

    void theSettingsButtonOpensTheSettingsPageUntilItIsLeft_data() {
        QTest::addColumn<bool>("leaveByBackArrow");
        QTest::newRow("back arrow") << true;
        QTest::newRow("application ends") << false;
    }
    void theSettingsButtonOpensTheSettingsPageUntilItIsLeft() {
        ScreenRig rig;
        rig.secrets->entries.insert(QStringLiteral("access_code"), QStringLiteral("ABCD2345"));
        rig.service->profiles.insert(QStringLiteral("ABCD2345"),
                                     HomeRig::profile(QStringLiteral("ABCD2345")));
        rig.start();
        rig.click("settingsButton");
        QTRY_VERIFY(rig.shown("settingsPage"));
        QTRY_VERIFY(!rig.find("pageStack")->property("busy").toBool());
        QCOMPARE(rig.find("pageStack")->property("depth").toInt(), 2);
        QCOMPARE(rig.screen->ui().openQuestions(), 1);
        QVERIFY(rig.find("kivKeyIcon"));

        QFETCH(bool, leaveByBackArrow);
        if (!leaveByBackArrow) {
            waitForTask(rig.screen->shutDown());
            rig.screen.reset();
            QTRY_VERIFY(!rig.find("settingsPage"));
            return;
        }
        rig.click("backButton");
        QTRY_COMPARE(rig.screen->ui().openQuestions(), 0);
        QTRY_COMPARE(rig.find("pageStack")->property("depth").toInt(), 1);
        QTRY_VERIFY(!rig.find("settingsPage"));
        QVERIFY(rig.shown("homeView"));
    }

private:
    template <typename T> static void spawnInto(QCoro::Task<T> task, std::optional<T>& result) {
        spawn([](QCoro::Task<T> asked, std::optional<T>& into) -> QCoro::Task<> {
            into = co_await std::move(asked);
        }(std::move(task), result));
    }
};

QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
