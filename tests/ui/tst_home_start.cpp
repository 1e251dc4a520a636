/*
 * Checks what the home controller does by itself at start: whether it connects, how a start-up
 * link and that connect share one tunnel start, and whether the sign-in entry is brought in line
 * with its stored switch. The preferences, stored key, start link and existing entry are put into
 * the HomeRig before start() runs. The outcome is then read from the rig's fakes: the tunnel's
 * starts, the registered entry and the recorded views. The last test changes the same switches on
 * a running controller, through the callbacks handed to the settings page.
 */
#include "core/wait_for.h"
#include "platform/preference_store.h"
#include "support/home_rig.h"
#include "ui/home_page_state.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QString code = QStringLiteral("AAAA1111");
const QString program = QStringLiteral("/opt/kiv/kiv");
} // namespace

// What happens at start beyond the key: the sign-in entry made to follow its switch, and the connect the
// user asked for at start.
class HomeStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectAtStart_data() {
        QTest::addColumn<QByteArray>("preferences");
        QTest::addColumn<bool>("keySaved");
        QTest::addColumn<bool>("serviceDown");
        QTest::addColumn<VpnUiState>("state");
        const QByteArray on = R"({"connect_at_start": true})";
        // A connect needs the switch on, a saved key and a service that answers. Each row below
        // lacks one of these and must stay Idle, not Failed, even when the service is down.
        QTest::newRow("on, with a key") << on << true << false << VpnUiState::Connected;
        QTest::newRow("on, without a key") << on << false << false << VpnUiState::Idle;
        QTest::newRow("on, the service failing") << on << true << true << VpnUiState::Idle;
        QTest::newRow("off") << QByteArray(R"({"connect_at_start": false})") << true << false
                             << VpnUiState::Idle;
        QTest::newRow("never set") << QByteArray() << true << false << VpnUiState::Idle;
    }
    void connectAtStart() {
        QFETCH(QByteArray, preferences);
        QFETCH(bool, keySaved);
        QFETCH(bool, serviceDown);
        QFETCH(VpnUiState, state);
        HomeRig::Options options;
        options.preferences = preferences;
        HomeRig rig(options);
        rig.service->profiles.insert(code, HomeRig::profile(code));
        if (keySaved)
            rig.storeKey(code);
        if (serviceDown)
            rig.service->down = QStringLiteral("no route to host");
        rig.start();
        // Only the connected row has a state to wait for. An idle rig looks the same before and
        // after start-up, so the fixed wait that follows gives an unwanted connect, or a second
        // tunnel start, time to show up.
        if (state == VpnUiState::Connected)
            QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QTest::qWait(50);
        QCOMPARE(rig.home->state(), state);
        QCOMPARE(rig.tunnel->starts.size(), state == VpnUiState::Connected ? 1 : 0);
    }

    // A start-up link and the connect asked for at start lead to one tunnel start at most: the link is
    // taken first, and the connect at start presses the power button only while nothing runs (pressed
    // while connecting, it would cancel the link's connect).
    void aStartUpLinkAndConnectAtStart_data() {
        QTest::addColumn<QString>("link"); // "same", "other" (declined), or "none"
        QTest::addColumn<bool>("connectAtStart");
        QTest::addColumn<int>("starts");
        for (const bool on : {true, false}) {
            const char* const atStart = on ? ", connect at start" : "";
            // The last column is the number of tunnel starts. A link with the key in use connects
            // by itself, so it counts 1 with the switch on or off, and never 2. A declined link or
            // no link leaves the decision to the switch: 1 when on, 0 when off.
            QTest::addRow("the key in use%s", atStart) << "same" << on << 1;
            QTest::addRow("another key, declined%s", atStart) << "other" << on << (on ? 1 : 0);
            QTest::addRow("no link%s", atStart) << "none" << on << (on ? 1 : 0);
        }
    }
    void aStartUpLinkAndConnectAtStart() {
        QFETCH(QString, link);
        QFETCH(bool, connectAtStart);
        QFETCH(int, starts);
        const QString other = QStringLiteral("BBBB2222");
        HomeRig::Options options;
        options.preferences = connectAtStart ? QByteArray(R"({"connect_at_start": true})") : QByteArray();
        HomeRig rig(options);
        rig.service->profiles.insert(code, HomeRig::profile(code));
        rig.service->profiles.insert(other, HomeRig::profile(other));
        // The service knows the other key as an active one with a profile of its own, so a link to
        // it names a usable key and the row does not rest on an unknown one.
        rig.service->keys.insert(other,
                                 KeyInfo{other, QStringLiteral("Другой ключ"), QStringLiteral("active")});
        rig.storeKey(code);
        if (link != QLatin1String("none"))
            rig.links.startLink =
                QUrl(QStringLiteral("kiv://") + (link == QLatin1String("same") ? code : other));
        rig.start();
        if (starts > 0)
            QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QTest::qWait(100);
        QCOMPARE(rig.tunnel->starts.size(), starts);
        QCOMPARE(rig.home->state(), starts > 0 ? VpnUiState::Connected : VpnUiState::Idle);
        // After a declined link the profile must still be that of the stored key.
        QCOMPARE(rig.home->profile()->code, code);
        // The end state alone would hide a connect that was cancelled and then made again, so
        // every view recorded on the way is searched for the cancelled text.
        for (const QString& view : std::as_const(rig.views))
            QVERIFY2(!view.contains(QStringLiteral("Отменено")), qPrintable(view));
    }

    void theSignInEntryFollowsTheSwitchAtStart_data() {
        QTest::addColumn<QByteArray>("preferences");
        QTest::addColumn<QString>("registered"); // "-": no entry
        QTest::addColumn<QString>("after");      // "-": no entry
        // The first two rows must end with the path of the running program, whether the old entry
        // pointed elsewhere or was absent. With the switch off even a correct entry goes; a switch
        // that was never set gives no right to touch an existing one.
        QTest::newRow("on, stale path rewritten")
            << QByteArray(R"({"start_at_login": true})") << "/old/kiv" << program;
        QTest::newRow("on, missing written") << QByteArray(R"({"start_at_login": true})") << "-" << program;
        QTest::newRow("off, removed") << QByteArray(R"({"start_at_login": false})") << program << "-";
        QTest::newRow("never set, left alone") << QByteArray() << "/old/kiv"
                                               << "/old/kiv";
    }
    void theSignInEntryFollowsTheSwitchAtStart() {
        QFETCH(QByteArray, preferences);
        QFETCH(QString, registered);
        QFETCH(QString, after);
        HomeRig::Options options;
        options.preferences = preferences;
        HomeRig rig(options);
        if (registered != QLatin1String("-"))
            rig.autostart->registered = registered;
        rig.start();
        // The "-" of the table becomes an empty optional, so a missing entry is compared as
        // missing and not as an entry with some text.
        const std::optional<QString> expected =
            after == QLatin1String("-") ? std::nullopt : std::optional<QString>(after);
        QTRY_COMPARE(rig.autostart->registered, expected);
    }

    // Through the settings page: the switch is stored and the entry follows; when it cannot, the switch
    // stands as before, the preference too, and the message bar says why.
    void theSwitchFromTheSettingsPage() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        rig.home->openSettings();
        QTRY_VERIFY(rig.ui.settings);
        // The page is reached through the arguments the controller handed to the fake UI, so the
        // calls below take the path a click on the real page would take.
        SettingsPageArgs& page = *rig.ui.settings;
        QVERIFY(page.onStartAtLoginChanged);
        QVERIFY(!page.startAtLogin);

        QVERIFY(waitForTask(page.onStartAtLoginChanged(true)));
        QCOMPARE(rig.autostart->registered, std::optional<QString>(program));
        QCOMPARE(rig.prefs.boolean(QStringLiteral("start_at_login")), std::optional<bool>(true));

        // The spy is created after the first, successful switch, so the single message counted
        // below belongs to the refused one.
        QSignalSpy messages(rig.home.get(), &HomePageState::messageBar);
        // From here on the fake refuses to change the entry. Switching off must therefore leave
        // both sides as they were: the entry still holds the program's path and the preference
        // still reads true. Storing false first and keeping it would make the two disagree.
        rig.autostart->failure = QStringLiteral("Не удалось изменить автозапуск Kiv (Kiv).");
        QVERIFY(waitForTask(page.onStartAtLoginChanged(false)));
        QCOMPARE(rig.autostart->registered, std::optional<QString>(program));
        QCOMPARE(rig.prefs.boolean(QStringLiteral("start_at_login")), std::optional<bool>(true));
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages.first().first().toString().contains(QStringLiteral("автозапуск")));

        // This switch has no entry in the system to follow, so it is called without waiting for a
        // task and its preference must be stored by the time the call returns.
        page.onConnectAtStartChanged(true);
        QCOMPARE(rig.prefs.boolean(QStringLiteral("connect_at_start")), std::optional<bool>(true));
        rig.ui.settingsOpen->open();
    }
};

QTEST_GUILESS_MAIN(HomeStartTest)
#include "tst_home_start.moc"
