/*
 * Takes the controller through complete sessions and judges them from outside: by whether the
 * engine process lives, by the requests the test service recorded, by the tools that were called
 * and by the texts shown. The first test also gathers views, messages and requests into one
 * transcript in the order they happened, with describe() formatting the requests, and prints it at
 * the end. Starting and stopping the engine takes real time, so those waits carry their own,
 * longer limits. A session is always brought to Connected before anything is checked or stopped.
 */
#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/standin_env.h"
#include "support/standin_road.h"
#include "support/standin_state.h"
#include "support/view_changes.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace {

// A request as the transcript shows it: the key and the device id are masked.
QString describe(const RecordedRequest& request) {
    // A POST to /x with the body {"code":"A","connected":true} becomes "POST /x code=<masked>
    // connected=true".
    QString line = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    // With exceptions switched off, a body that is empty or not JSON gives a discarded value,
    // which is no object, so the line ends after the path. The ordered type keeps the fields in
    // the order they were sent.
    const auto body = nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object())
        return line;
    QStringList fields;
    for (const auto& [name, value] : body.items()) {
        // Masking goes by field name, and a masked value never reaches dump(). Another private
        // field needs its name added here before it appears in a request.
        const bool secret = name == "code" || name == "deviceId" || name == "deviceName";
        fields << QString::fromStdString(name) + QLatin1Char('=') +
                      (secret ? QStringLiteral("<masked>") : QString::fromStdString(value.dump()));
    }
    return line + QLatin1Char(' ') + fields.join(QLatin1Char(' '));
}

} // namespace

// The whole road with the real tunnel, service client and presence reporter: the stand-in engine and
// tools in a throw-away installation, the test service on this machine.
class HomeRoadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void powerButtonToConnectedAndBack() {
        RoadRig road;
        QVERIFY(road.fixture.isValid());
        HomePageState& home = *road.home;
        StandinFixture& fixture = road.fixture;
        TestService& service = road.service;

        QStringList transcript;
        onViewChange(home, [&] {
            const QString line = QStringLiteral("view: %1 | %2 | %3")
                                     .arg(vpnUiStateName(home.state()), home.status(), home.detail());
            // A change signal that leaves all three texts as they were adds no line. Only
            // neighbours are compared, so a view that returns later is listed again.
            if (transcript.isEmpty() || transcript.last() != line)
                transcript << line;
        });
        QObject::connect(&home, &HomePageState::messageBar,
                         [&](const QString& text) { transcript << QStringLiteral("message bar: ") + text; });
        QObject::connect(&service, &TestService::recorded, [&](const RecordedRequest& request) {
            transcript << QStringLiteral("service: ") + describe(request);
        });

        // Comes after the connections above, so views and requests from the boot are in the
        // transcript as well.
        home.attach();
        QTRY_VERIFY(!home.booting());
        QVERIFY(home.hasProfile());
        transcript << QStringLiteral("-- power button");
        home.pressPower();
        QTRY_COMPARE_WITH_TIMEOUT(home.state(), VpnUiState::Connected, 15000);
        QCOMPARE(home.detail(), QStringLiteral("Германия — Франкфурт"));
        // One start means the connection came up at the first attempt, without a restart on the
        // way.
        QCOMPARE(fixture.engineStarts().size(), 1);

        // Reports with rates prove the traffic reads passed the engine's bearer check.
        const auto connectedReports = [&] {
            // Counts only reports that say connected and carry an upload rate above zero:
            // {"connected":true,"upBps":10} adds 1, {"connected":true} adds 0 through the default.
            // value() throws on anything but an object, so a malformed report fails the test
            // instead of being skipped.
            int count = 0;
            for (const RecordedRequest& request : service.requests(QStringLiteral("/api/presence"))) {
                const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
                count += body.value("connected", false) && body.value("upBps", 0.0) > 0 ? 1 : 0;
            }
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT(connectedReports() >= 2, 5000);
        // One answer code per line. Trimming first drops the final line break, which would
        // otherwise leave an empty last entry, and contains() compares whole entries, not parts of
        // them.
        const QList<QByteArray> reads =
            fixture.state().read(QString::fromLatin1(standin::trafficLog)).trimmed().split('\n');
        QVERIFY(reads.contains("200"));
        QVERIFY(!reads.contains("401"));
        transcript << QStringLiteral("engine /traffic answers: ") +
                          QString::fromLatin1(reads.join(' ')).trimmed();

        transcript << QStringLiteral("-- power button");
        home.pressPower();
        QTRY_COMPARE_WITH_TIMEOUT(home.state(), VpnUiState::Idle, 10000);
        QCOMPARE(home.detail(), QStringLiteral("Отключено"));
        QVERIFY(!home.connection().tunnelRunning());
        // The closing report can arrive after the view has turned idle, so it is polled. The
        // emptiness check guards last(), and the default of true keeps a report without the field
        // from passing as disconnected.
        QTRY_VERIFY(
            !service.requests(QStringLiteral("/api/presence")).isEmpty() &&
            !nlohmann::json::parse(
                 service.requests(QStringLiteral("/api/presence")).last().body.toStdString(), nullptr, false)
                 .value("connected", true));
        // The controller is shut down completely before the tool calls are read, so calls made
        // while stopping are listed too.
        home.dispose();
        waitForTask(home.waitUntilStopped());
        QStringList toolsRun;
        for (const QStringList& call : fixture.toolCalls())
            toolsRun << call.value(0);
        transcript << QStringLiteral("tools run: ") + toolsRun.join(QLatin1Char(' '));
        for (const QString& line : transcript)
            qInfo().noquote() << line;
    }

    // The rates the engine streams reach the connected view formatted, and go with the session.
    void theEnginesRatesShowWhileConnected() {
        RoadRig::Options options;
        // Upload first, then download, in bytes per second: 1536 / 1024 = 1.5 gives "1,5 КБ/с" and
        // 2621440 / 1048576 = 2.5 gives "2,5 МБ/с", with a decimal comma and a no-break space. The
        // variable has to be in the options before the rig is built from them.
        options.environment.insert(QString::fromLatin1(standin::trafficVar), QStringLiteral("1536,2621440"));
        RoadRig road(options);
        QVERIFY(road.fixture.isValid());
        HomePageState& home = *road.home;
        QVERIFY(!home.ratesShown());
        // connect() returns the engine's process id, and zero means that no engine came up.
        QVERIFY(road.connect() != 0);
        QTRY_VERIFY_WITH_TIMEOUT(home.ratesShown(), 5000);
        QCOMPARE(home.uploadRate(), QStringLiteral("1,5\u00A0КБ/с"));
        QCOMPARE(home.downloadRate(), QStringLiteral("2,5\u00A0МБ/с"));
        home.pressPower();
        QTRY_COMPARE_WITH_TIMEOUT(home.state(), VpnUiState::Idle, 10000);
        QVERIFY(!home.ratesShown());
        // The text itself is emptied, not just hidden, so an old rate cannot show up in the next
        // session.
        QCOMPARE(home.downloadRate(), QString());
    }

    // Exit takes the tray and the window away at once, but the process ends only once the engine is gone.
    void exitWhileConnectedEndsTheProcessAfterTheEngine() {
        RoadRig road;
        QVERIFY(road.fixture.isValid());
        HomePageState& home = *road.home;
        const qint64 engine = road.connect();
        QVERIFY(engine > 0 && StandinState::isAlive(engine));

        int quits = 0;
        // Starts as true so that only a quit that really looked at the engine can turn it false.
        bool engineAliveAtQuit = true;
        // Samples the engine inside the quit callback. A check made after the wait would also pass
        // if the engine died shortly after the quit.
        road.whenQuit = [&] {
            ++quits;
            engineAliveAtQuit = home.connection().tunnelRunning() || StandinState::isAlive(engine);
        };
        // Spawned, not awaited, so the window's removal can be checked separately from the quit
        // that follows it.
        spawn(home.exitApp());
        QTRY_COMPARE(road.window.calls, QStringList{QStringLiteral("destroy")});
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 10000);
        QVERIFY(!engineAliveAtQuit);
        home.dispose();
        waitForTask(home.waitUntilStopped());
    }
};

QTEST_GUILESS_MAIN(HomeRoadTest)
#include "tst_home_road.moc"
