/*
 * Checks the demo mode from two sides. One test starts the local test service as a child process,
 * reads its address from the first line it prints and asks it about keys through KivApi; the
 * others hand DemoRun a made-up environment and look at whether it recognises a demo and where it
 * puts its folders. The service has to be running before the API object is built, and a scope
 * guard stops it however the test ends.
 */
#include "service/kiv_api.h"
#include "ui/demo_run.h"
#include "core/failure.h"
#include "core/wait_for.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The demo's test service, started as scripts/run.sh --demo starts it: its base URL, empty when it did
// not start.
QString startDemoService(QProcess& service) {
    service.start(QStringLiteral(KIV_TEST_BIN_DIR "/test_service"),
                  {QStringLiteral(KIV_TEST_DATA_DIR "/demo-service.json")});
    // Waits up to ten seconds for the first output, which is also the sign that the service is
    // ready; a program that cannot be started ends up here too.
    if (!service.waitForReadyRead(10000))
        return {};
    const QByteArray line = service.readLine().trimmed();
    const QByteArray prefix = "listening on ";
    // What follows "listening on " is the base URL. Any other first line gives an empty string,
    // the same answer as a failed start.
    return line.startsWith(prefix) ? QString::fromUtf8(line.mid(prefix.size())) : QString();
}

} // namespace

class DemoRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The second row has lower case and a trailing space: it must be accepted, and the profile
    // must still come back with the key in its plain form.
    void serviceKnowsOnlyTheDemoKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("known");
        QTest::newRow("demo key") << QStringLiteral("DEMX2026") << true;
        QTest::newRow("demo key as typed") << QStringLiteral("demx2026 ") << true;
        QTest::newRow("another key") << QStringLiteral("HR4V9TZQ") << false;
    }
    void serviceKnowsOnlyTheDemoKey() {
        QFETCH(QString, key);
        QFETCH(bool, known);
        QProcess service;
        // Set up before the start, so a failed check below also stops the child. Being declared
        // after the process, the guard runs while the process object still exists.
        const auto stop = qScopeGuard([&service] {
            service.terminate();
            service.waitForFinished(5000);
        });
        const QString baseUrl = startDemoService(service);
        QVERIFY2(!baseUrl.isEmpty(), service.readAllStandardError().constData());
        const KivApi api(baseUrl);
        if (!known) {
            // The failure must come out of waiting for the task, so the whole call sits inside the
            // macro.
            QVERIFY_THROWS_EXCEPTION(ServiceFailure,
                                     waitForTask(api.fetchProfile(key, QStringLiteral("device"))));
            return;
        }
        const KivProfile profile = waitForTask(api.fetchProfile(key, QStringLiteral("device")));
        QCOMPARE(profile.code, QStringLiteral("DEMX2026"));
        QCOMPARE(profile.label, QStringLiteral("Демо"));
        QCOMPARE(profile.normalEndpoints().size(), size_t(3));
        QVERIFY(profile.clientDefaults.has_value());
        const KeyInfo info = waitForTask(api.lookupKey(key));
        QCOMPARE(info.status, QStringLiteral("active"));
    }

    void ordinaryRunIsNoDemo_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("unset") << QString();
        QTest::newRow("empty") << QStringLiteral("");
    }
    void ordinaryRunIsNoDemo() {
        // A null value leaves the variable out of the environment altogether; a value that is not
        // null is inserted as it is. Both must count as no demo.
        QFETCH(QString, value);
        QProcessEnvironment environment;
        if (!value.isNull())
            environment.insert(QLatin1String(DemoRun::variable), value);
        QVERIFY(!DemoRun::fromEnvironment(environment).has_value());
    }

    // The environment is built by hand, so variables of the machine running the test play no part.
    // The service URL is there to show that other variables can still be read through the paths.
    void demoPlacesEverythingInItsFolder() {
        QTemporaryDir dir;
        QProcessEnvironment environment;
        environment.insert(QLatin1String(DemoRun::variable), dir.path());
        environment.insert(QStringLiteral("KIV_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
        const std::optional<DemoRun> demo = DemoRun::fromEnvironment(environment);
        QVERIFY(demo.has_value());
        const AppPaths paths = demo->paths();
        for (const QString& place : {paths.executableDir, paths.supportDir, paths.configDir, paths.tempDir,
                                     paths.preferenceFile(), paths.logFile()})
            QVERIFY2(place.startsWith(dir.path() + QLatin1Char('/')), qPrintable(place));
        QCOMPARE(paths.executableDir, dir.filePath(QStringLiteral("program")));
        // These three must exist as directories once the demo has been set up; for the program
        // folder only the location is checked.
        for (const QString& made : {paths.supportDir, paths.configDir, paths.tempDir})
            QVERIFY2(QFileInfo(made).isDir(), qPrintable(made));
        QCOMPARE(paths.env(QStringLiteral("KIV_SERVICE_URL")), QStringLiteral("http://127.0.0.1:9"));
    }
};

// Child processes and network requests need an application object and its event loop, but no
// display.
QTEST_GUILESS_MAIN(DemoRunTest)
#include "tst_demo_run.moc"
