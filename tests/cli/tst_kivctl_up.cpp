#include "support/private_system_bus_posix.h"
#include "support/standin_env.h"
#include "support/standin_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

#include <nlohmann/json.hpp>

namespace {

// kivctl with its per-user directories, temporary directory and tools inside the fixture; the engine is
// installed under LOCALAPPDATA, the second place the client searches.
void prepare(StandinFixture& fixture, QProcess& kivctl, bool installEngine) {
    // All the directories below hang off the folder that holds programDir: with /t/bin as
    // programDir, the home becomes /t/home and LOCALAPPDATA /t/local.
    const QString root = QFileInfo(fixture.programDir()).absolutePath();
    QProcessEnvironment environment = fixture.paths().environment;
    // With HOME and both XDG directories redirected, a run neither reads nor changes the files of
    // the user who runs the tests.
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/config"));
    environment.insert(QStringLiteral("TMPDIR"), fixture.tempDir());
    environment.insert(QStringLiteral("LOCALAPPDATA"), root + QStringLiteral("/local"));
    // Whether this machine has a network is no business of these tests: with GLib's plain monitor the
    // toolkit has no network information, and the network counts as reachable.
    environment.insert(QStringLiteral("GIO_USE_NETWORK_MONITOR"), QStringLiteral("base"));
    // Without this link the client finds no engine, which is what failedStartExitsWithTheFailure
    // needs.
    if (installEngine) {
        // QFile::link does not create folders, so the link's parent must exist first.
        QDir().mkpath(root + QStringLiteral("/local/Programs"));
        QFile::link(fixture.programDir(), root + QStringLiteral("/local/Programs/Kiv"));
    }
    kivctl.setProcessEnvironment(environment);
}

// Has to follow the XDG_DATA_HOME that prepare sets; if one of the two changes, the tests look for
// the document in the wrong place.
QString documentPath(const StandinFixture& fixture) {
    return QFileInfo(fixture.programDir()).absolutePath() +
           QStringLiteral("/home/data/Kiv/Kiv/sing-box.json");
}

const QStringList upArguments{QStringLiteral("up"),
                              QStringLiteral("--profile"),
                              QStringLiteral(KIV_TEST_DATA_DIR "/profile-sample.json"),
                              QStringLiteral("--domain"),
                              QStringLiteral("example.com"),
                              QStringLiteral("--service-url"),
                              QStringLiteral("https://api.kiv.example")};

// Two servers on this machine, told apart by their addresses. Nothing listens there, so the latency check
// finds both unreachable at once and the profile's order holds.
QString twoServerProfile(const StandinFixture& fixture) {
    // An empty path comes back when the file cannot be written. On success the QFile destructor
    // flushes and closes it, so the profile is complete once the caller has the path.
    const QString path = fixture.tempDir() + QStringLiteral("/two-servers.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // A pattern for one server. %1 stands in it twice, so "one" becomes both id and title, and the
    // name in a "switched:" line is the same whichever of them is printed.
    const QByteArray server =
        R"({"id":"%1","title":"%1","host":"%2","port":443,)"
        R"("uuid":"6513270e-269e-4d37-b2a7-4de452e6b438",)"
        R"("publicKey":"pgwS0okYXZUO6IE2CRZvaxE9F41sD9OQH_I5oaCV8g8","shortId":"c17149d4",)"
        R"("sni":"www.example.com","flow":"xtls-rprx-vision"})";
    file.write(
        R"({"ok":true,"role":"user","key":{"code":"HR4V9TZQ","status":"active"},"endpoints":[)" +
        QString::fromLatin1(server).arg(QStringLiteral("one"), QStringLiteral("127.0.0.2")).toUtf8() + "," +
        QString::fromLatin1(server).arg(QStringLiteral("two"), QStringLiteral("127.0.0.3")).toUtf8() + "]}");
    return path;
}

// Reads kivctl's standard output until it holds `lines` lines, or the limit passes.
QStringList readLines(QProcess& kivctl, QByteArray& out, int lines, int limitMs = 30000) {
    // The caller's buffer grows from call to call, and lines counts from the start of the output:
    // after a call for 1 line, a call for 4 waits for three more. The result is all that has been
    // read, so it can hold fewer lines than asked after a timeout, or more if they came together.
    QElapsedTimer waited;
    waited.start();
    while (out.count('\n') < lines && waited.elapsed() < limitMs) {
        // Short waits let the loop look at the overall limit even when kivctl stays silent.
        kivctl.waitForReadyRead(200);
        out += kivctl.readAllStandardOutput();
    }
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// In every test the fixture is declared before the QProcess. Locals are destroyed in reverse
// order, so a kivctl still running after a failed check is killed before its directories go away.
class KivctlUpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void holdsTheTunnelUntilTerminated() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        QProcess kivctl;
        prepare(fixture, kivctl, true);
        kivctl.start(QStringLiteral(KIVCTL_PATH), upArguments);
        QVERIFY(kivctl.waitForStarted());
        QByteArray out;
        // Ends at the first full line, or when nothing has arrived for 20 seconds; the comparison
        // below then shows what did come.
        while (!out.contains('\n') && kivctl.waitForReadyRead(20000))
            out += kivctl.readAllStandardOutput();
        QCOMPARE(out, QByteArray("up\n"));

        const QFileInfo document(documentPath(fixture));
        // The document holds credentials, so neither the group nor others may read it. The mask
        // leaves only those two bits, and the result must be the empty set.
        QCOMPARE(document.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QFile file(document.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString());
        // Only the length of the API secret is checked, as its value is not known to the test.
        QCOMPARE(json["experimental"]["clash_api"]["secret"].get<std::string>().size(), std::size_t(32));
        QCOMPARE(fixture.engineStarts().size(), 1);
        const StandinFixture::EngineRun engine = fixture.engineStarts()[0];
        QCOMPARE(engine.arguments,
                 (QStringList{QStringLiteral("run"), QStringLiteral("-c"), document.filePath()}));
        // The engine was found through the link that prepare made, so both paths are resolved
        // before they are compared.
        QCOMPARE(QFileInfo(engine.workingDir).canonicalFilePath(),
                 QFileInfo(fixture.programDir()).canonicalFilePath());

        // Taken before the stop, so that mid below leaves only the tool calls made while going
        // down.
        const qsizetype toolRunsWhileUp = fixture.toolCalls().size();
        // On Unix this sends SIGTERM. NormalExit below shows that kivctl handled the signal and
        // was not ended by it.
        kivctl.terminate();
        QVERIFY(kivctl.waitForFinished(20000));
        QCOMPARE(kivctl.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kivctl.exitCode(), 0);
        QCOMPARE(kivctl.readAllStandardError(), QByteArray());
        const QList<QStringList> down = fixture.toolCalls().mid(toolRunsWhileUp);
        // Guards the two indexed reads. The order matters here: powershell is called first, and
        // only then is the engine ended, with /T for its child processes too and /F for force.
        QVERIFY(down.size() >= 2);
        QCOMPARE(down[0].value(0), QStringLiteral("powershell"));
        QCOMPARE(down[1],
                 (QStringList{QStringLiteral("taskkill"), QStringLiteral("/PID"), QString::number(engine.pid),
                              QStringLiteral("/T"), QStringLiteral("/F")}));
        QVERIFY(!StandinState::isAlive(engine.pid));
    }

    // Beside a client: the engine's version, no engine running, what the log kept of the engine's output,
    // and none of the credentials of the document the client last wrote, wherever they were printed.
    void diagReportsWithoutTheClientsSecrets() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        QProcess kivctl;
        prepare(fixture, kivctl, true);
        const QString document = documentPath(fixture);
        // Creates the document's own folder along with logs, and so must come before the copy,
        // which makes no folders.
        QVERIFY(QDir().mkpath(QFileInfo(document).absolutePath() + QStringLiteral("/logs")));
        QVERIFY(QFile::copy(QStringLiteral(KIV_TEST_DATA_DIR "/singbox-whitelist.json"), document));
        // These must be values that stand in singbox-whitelist.json, because the copied document
        // plays the one the client last wrote.
        const QStringList secrets{QStringLiteral("6513270e-269e-4d37-b2a7-4de452e6b438"),
                                  QStringLiteral("pgwS0okYXZUO6IE2CRZvaxE9F41sD9OQH_I5oaCV8g8"),
                                  QStringLiteral("c17149d4"), QStringLiteral("s3cr3t")};
        QFile log(QFileInfo(document).absolutePath() + QStringLiteral("/logs/kiv.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        // The four values are spread over an ordinary line and a line of engine output. The short
        // ID is logged in upper case, unlike in the list above, so hiding it must not depend on
        // case.
        log.write(QStringLiteral(
                      "2026-12-16T09:00:00.000Z info kiv.ui: held %1 %2\n"
                      "2026-12-16T09:00:01.000Z warning kiv.engine: engine output: FATAL sid %3 api %4\n")
                      .arg(secrets[0], secrets[1], secrets[2].toUpper(), secrets[3])
                      .toUtf8());
        // The log has to be on disk before diag starts to read it.
        log.close();

        kivctl.start(QStringLiteral(KIVCTL_PATH), {QStringLiteral("diag")});
        QVERIFY(kivctl.waitForFinished(20000));
        QCOMPARE(kivctl.exitCode(), 0);
        QCOMPARE(kivctl.readAllStandardError(), QByteArray());
        const QString report = QString::fromUtf8(kivctl.readAllStandardOutput());
        // Only these pieces are looked for, so the rest of the report may vary. The engine's last
        // output is expected without the time, level and prefix it had in the log.
        for (const QString& expected :
             {QStringLiteral("Версия sing-box: 1.12.4\n"), QStringLiteral("\n  sing-box: не запущен\n"),
              QStringLiteral("Последний вывод sing-box\n  FATAL sid *** api ***\n"),
              QStringLiteral("kiv.ui: held *** ***\n")})
            QVERIFY2(report.contains(expected), qPrintable(report));
        // Compared without regard to case, otherwise the upper-case short ID could slip through.
        for (const QString& secret : secrets)
            QVERIFY2(!report.contains(secret, Qt::CaseInsensitive), qPrintable(report));
    }

    // A lost session comes back by itself, as in the client; kivctl says so on its standard output.
    void recovery_data() {
        // lines is the whole of stdout, and starts counts every engine start of the run, the first
        // good one included.
        QTest::addColumn<QString>("incident");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("exitCode");
        // The first start and one restart make 2.
        QTest::newRow("engine killed")
            << "killed" << QStringList{"up", "lost: sing-box остановился", "up"} << 2 << 0;
        // A first good start, then an engine that dies at every start: three starts on each server.
        QTest::newRow("crash loop") << "crash loop" << QStringList{"up", "lost: sing-box остановился"} << 7
                                    << 1;
        // Three engine starts are expected for only two "up" lines, so not every start here leads
        // to a reported tunnel.
        QTest::newRow("probe failing on one server")
            << "silent" << QStringList{"up", "lost: Сервер не отвечает", "switched: two", "up"} << 3 << 0;
    }
    void recovery() {
        QFETCH(QString, incident);
        QFETCH(QStringList, lines);
        QFETCH(int, starts);
        QFETCH(int, exitCode);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // From its second run on the engine crashes, so the first "up" still comes and every
        // restart after it fails.
        if (incident == QLatin1String("crash loop"))
            fixture.setEnv(standin::crashFromRunVar, QStringLiteral("2"));
        // This is the address of server "one" in twoServerProfile; server "two" keeps answering.
        if (incident == QLatin1String("silent"))
            fixture.setEnv(standin::silentHostsVar, QStringLiteral("127.0.0.2"));
        QProcess kivctl;
        prepare(fixture, kivctl, true);
        // The short probe interval lets the silent server be noticed within the time that
        // readLines waits.
        kivctl.start(QStringLiteral(KIVCTL_PATH),
                     {QStringLiteral("up"), QStringLiteral("--profile"), twoServerProfile(fixture),
                      QStringLiteral("--probe-every"), QStringLiteral("1")});
        QVERIFY(kivctl.waitForStarted());
        QByteArray out;
        QCOMPARE(readLines(kivctl, out, 1), QStringList{"up"});
        // SIGKILL cannot be caught, so the engine goes without any cleanup. The silent row keeps
        // its engine alive, because there the missing answer is the incident.
        if (incident != QLatin1String("silent"))
            QVERIFY(::kill(pid_t(fixture.engineStarts().at(0).pid), SIGKILL) == 0);
        // A recovered kivctl runs on until it is told to stop, and stopping it before all the
        // lines are there would cut the recovery short. In the crash loop it gives up and exits by
        // itself.
        if (exitCode == 0) {
            QCOMPARE(readLines(kivctl, out, int(lines.size())), lines);
            kivctl.terminate();
        }
        QVERIFY(kivctl.waitForFinished(60000));
        // Whatever was printed up to the exit is added, so an extra line at the end fails the
        // comparison too.
        out += kivctl.readAllStandardOutput();
        QCOMPARE(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
        QCOMPARE(kivctl.exitCode(), exitCode);
        QCOMPARE(fixture.engineStarts().size(), starts);
        QVERIFY(fixture.state().liveEngines().isEmpty());
        // When kivctl gives up, its error output must pass on the engine's own FATAL message.
        if (exitCode != 0)
            QVERIFY(kivctl.readAllStandardError().contains("FATAL"));
        if (incident == QLatin1String("silent")) {
            // Every delay test carried the document's secret, and reached the server it was meant for.
            const QString probes =
                QString::fromUtf8(fixture.state().read(QString::fromLatin1(standin::probeLog)));
            QVERIFY2(!probes.contains(QLatin1String("401")), qPrintable(probes));
            QVERIFY2(probes.contains(QLatin1String("504\t127.0.0.2")) &&
                         probes.contains(QLatin1String("200\t127.0.0.3")),
                     qPrintable(probes));
        }
    }

    // A wake-up the login manager announces on the system bus probes at once, long before the next probe.
    void aWakeUpProbesAtOnce() {
        // A bus of its own keeps the machine's real login manager out of the test. It is declared
        // first and so outlives kivctl.
        PrivateSystemBus bus;
        QVERIFY(!bus.address().isEmpty());
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        QProcess kivctl;
        prepare(fixture, kivctl, true);
        // Taken back from kivctl and extended, because a new environment would drop all that
        // prepare set.
        QProcessEnvironment environment = kivctl.processEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        kivctl.setProcessEnvironment(environment);
        // With so long an interval, no scheduled probe can fall within the test, and the second
        // one must come from the wake-up.
        kivctl.start(QStringLiteral(KIVCTL_PATH),
                     {QStringLiteral("up"), QStringLiteral("--profile"), twoServerProfile(fixture),
                      QStringLiteral("--probe-every"), QStringLiteral("3600")});
        QVERIFY(kivctl.waitForStarted());
        QByteArray out;
        QCOMPARE(readLines(kivctl, out, 1), QStringList{"up"});
        // Reads the log again at each call, as QTRY_COMPARE repeats the expression until it holds.
        // Each probe adds one line.
        const auto probes = [&fixture] {
            return fixture.state().read(QString::fromLatin1(standin::probeLog)).count('\n');
        };
        QTRY_COMPARE(probes(), 1); // right after the tunnel came up
        QTest::qWait(500);
        // The login manager's sleep signal carries true before a sleep and false after it, so
        // false announces the wake-up.
        QVERIFY(bus.announceSleep(false));
        QTRY_COMPARE(probes(), 2);
        kivctl.terminate();
        QVERIFY(kivctl.waitForFinished(20000));
        QCOMPARE(kivctl.exitCode(), 0);
    }

    // Ctrl+C while the recovery waits between restarts ends kivctl at once, and no engine is left.
    void anInterruptDuringABackoffEndsAtOnce() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Every restart must fail, otherwise the session would recover and there would be no wait
        // to interrupt.
        fixture.setEnv(standin::crashFromRunVar, QStringLiteral("2"));
        QProcess kivctl;
        prepare(fixture, kivctl, true);
        kivctl.start(QStringLiteral(KIVCTL_PATH),
                     {QStringLiteral("up"), QStringLiteral("--profile"), twoServerProfile(fixture)});
        QVERIFY(kivctl.waitForStarted());
        QByteArray out;
        QCOMPARE(readLines(kivctl, out, 1), QStringList{"up"});
        QVERIFY(::kill(pid_t(fixture.engineStarts().at(0).pid), SIGKILL) == 0);
        // The first restart (after 1 s) dies at once; the second waits 2 s.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.engineStarts().size(), 2, 10000);
        // Gives the second run time to die, so that SIGINT arrives about half a second into the 2
        // s wait.
        QTest::qWait(500);
        ::kill(pid_t(kivctl.processId()), SIGINT);
        QVERIFY(kivctl.waitForFinished(10000));
        QCOMPARE(kivctl.exitCode(), 0);
        // Still two starts: the interrupt dropped the restart that was due after the wait.
        QCOMPARE(fixture.engineStarts().size(), 2);
        QVERIFY(fixture.state().liveEngines().isEmpty());
        // The interrupt itself prints nothing on stdout; the loss is the last line.
        QCOMPARE(readLines(kivctl, out, 2), (QStringList{"up", "lost: sing-box остановился"}));
    }

    void failedStartExitsWithTheFailure() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        QProcess kivctl;
        // The arguments are those of the successful test, so the missing engine is the only
        // difference.
        prepare(fixture, kivctl, false);
        kivctl.start(QStringLiteral(KIVCTL_PATH), upArguments);
        QVERIFY(kivctl.waitForFinished(20000));
        QCOMPARE(kivctl.exitCode(), 1);
        // No "up" may appear for a tunnel that never came up, since that line is how a caller
        // knows it is ready.
        QCOMPARE(kivctl.readAllStandardOutput(), QByteArray());
        // Compared in full: a failed start prints two lines and ends with 1.
        QCOMPARE(
            QString::fromUtf8(kivctl.readAllStandardError()),
            QStringLiteral(
                "Bad state: sing-box.exe не найден рядом с Kiv.\nПереустанови клиент с GitHub Releases.\n"));
    }
};

QTEST_GUILESS_MAIN(KivctlUpTest)
#include "tst_kivctl_up.moc"
