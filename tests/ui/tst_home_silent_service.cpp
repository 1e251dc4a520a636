/*
 * Runs the home controller against a service that either never completes the connection or never
 * answers, and checks that start-up, login and connect each come to an end. A row picks the phase,
 * the kind of silence and the failure text; the test starts the rig, waits for that phase to
 * finish and returns before the later ones. The start-up and login rows point the rig at a
 * SilentService, while the connect row scripts the rig's own service, because it needs a profile
 * before the silence begins. The elapsed time is only logged; a phase has ten seconds to end.
 */
#include "core/spawn.h"
#include "support/silent_service.h"
#include "support/standin_road.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

// A black-holed network, common where the client is used, must never leave the screen waiting: at
// start-up, at login and at a connect, a service that never answers costs at most the call's limits.

namespace {

const QString key = QStringLiteral("HR4V9TZQ");
// Both failure texts quote a limit in milliseconds, 300 here and 500 below, so they must change
// together with shortLimits().
const QString connectFailure = QStringLiteral(
    "Нет связи с сервисом Kiv: соединение не установлено за 300 мс. Проверь интернет и попробуй ещё раз.");
const QString idleFailure =
    QStringLiteral("Сервис Kiv не отвечает: ни одного байта за 500 мс. Попробуй ещё раз.");

HomePartsTiming shortLimits() {
    HomePartsTiming timing = RoadRig::fastTiming();
    timing.service.connect = 300ms;
    timing.service.idle = 500ms;
    return timing;
}

} // namespace

class HomeSilentServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theScreenLeavesEveryWaitAtTheLimit_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("connects"); // the connection completes, the answer never comes
        QTest::addColumn<QString>("failure");
        QTest::newRow("start-up, black hole") << "start-up" << false << connectFailure;
        QTest::newRow("start-up, no answer") << "start-up" << true << idleFailure;
        QTest::newRow("login, black hole") << "login" << false << connectFailure;
        QTest::newRow("login, no answer") << "login" << true << idleFailure;
        QTest::newRow("connect, no answer") << "connect" << true << idleFailure;
    }
    void theScreenLeavesEveryWaitAtTheLimit() {
        QFETCH(QString, when);
        QFETCH(bool, connects);
        QFETCH(QString, failure);
        SilentService silent(connects ? SilentService::Silence::NeverAnswers
                                      : SilentService::Silence::NeverConnects);
        QVERIFY(silent.isValid());
        RoadRig::Options options;
        options.timing = shortLimits();
        // The login row starts without a stored key. With one, start-up would already wait on the
        // silent service, as the start-up rows do, and the login would not be the first to meet
        // it.
        options.storedKey = when == QLatin1String("login") ? QString() : key;
        if (when != QLatin1String("connect"))
            options.serviceUrl = silent.baseUrl();
        RoadRig road(options);
        QVERIFY(road.fixture.isValid());
        HomePageState& home = *road.home;
        if (when == QLatin1String("connect")) {
            // The service answers the first request, then goes silent.
            ScriptedAnswer profile;
            // The script is served in order: start-up gets the sample profile, and the connect
            // gets the same answer held back for an hour. That is far beyond the 500 ms idle
            // limit, so the connect ends with idleFailure.
            profile.body = RoadRig::sampleProfile();
            ScriptedAnswer never = profile;
            never.headDelay = 1h;
            road.service.script(QStringLiteral("/api/profile"), {profile, never});
        }

        QElapsedTimer elapsed;
        elapsed.start();
        home.attach();
        QTRY_VERIFY_WITH_TIMEOUT(!home.booting(), 10000);
        if (when == QLatin1String("start-up")) {
            qInfo().noquote() << QStringLiteral("start-up against a silent service ended after %1 ms")
                                     .arg(elapsed.elapsed());
            // The login view shows with the key kept for another try.
            QVERIFY(!home.hasProfile());
            QCOMPARE(home.keyText(), key);
            return;
        }
        if (when == QLatin1String("login")) {
            elapsed.restart();
            spawn(home.login(key));
            // The flag must be up as soon as spawn() returns. Without this check a login that had
            // not begun would pass the wait below at once.
            QVERIFY(home.loggingIn());
            QTRY_VERIFY_WITH_TIMEOUT(!home.loggingIn(), 10000);
            qInfo().noquote()
                << QStringLiteral("login against a silent service ended after %1 ms").arg(elapsed.elapsed());
            QCOMPARE(home.status(), QStringLiteral("Ошибка входа"));
            QCOMPARE(home.detail(), failure);
            return;
        }
        QVERIFY(home.hasProfile());
        elapsed.restart();
        home.pressPower();
        QCOMPARE(home.state(), VpnUiState::Connecting);
        QTRY_COMPARE_WITH_TIMEOUT(home.state(), VpnUiState::Failed, 10000);
        qInfo().noquote()
            << QStringLiteral("connect against a silent service ended after %1 ms").arg(elapsed.elapsed());
        QCOMPARE(home.status(), QStringLiteral("Нет связи"));
        QCOMPARE(home.detail(), failure);
        // The failed connect must leave no tunnel behind, whatever the texts on the screen say.
        QVERIFY(!home.connection().tunnelRunning());
    }
};

QTEST_GUILESS_MAIN(HomeSilentServiceTest)
#include "tst_home_silent_service.moc"
