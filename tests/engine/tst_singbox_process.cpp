/*
 * Runs SingboxProcess against the fixture's own engine and system tools, which are real processes
 * that behave as environment variables and state files tell them. A test makes a StandinFixture,
 * sets the engine's environment, and only then builds a Rig. It runs start, stop or a query to its
 * end with waitForTask, or with failureOf when the failure text matters. Afterwards it asks the
 * fixture which engines were started, which tools were called with which arguments, and whether
 * any engine is still alive.
 */
#include "core/wait_for.h"
#include "support/engine_test_values.h"
#include "support/standin_env.h"
#include "support/standin_fixture.h"
#include "support/task_failure.h"
#include "engine/singbox_process.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A supervisor over the fixture's installation, built after the test has set the engine's environment.
struct Rig {
    // Members are built in the order of their declaration, so tools must stay above process, which
    // is constructed with it.
    explicit Rig(StandinFixture& fixture, SingboxProcessTiming timing = test::fastEngineTiming())
        : tools(fixture.paths().environment), process(fixture.paths(), tools, timing) {}
    ProcessToolRunner tools;
    SingboxProcess process;
};

// Also true when no engine was started at all, so a test using it has to know by other means that
// one was.
bool allEnginesGone(const StandinFixture& fixture) {
    for (const StandinFixture::EngineRun& run : fixture.engineStarts())
        if (StandinState::isAlive(run.pid))
            return false;
    return true;
}

// The text put in front of the engine's output when that output has a FATAL line or names the tun
// interface.
const QString tunBusy = QStringLiteral("Bad state: Windows TUN: адаптер занят или нет прав администратора.\n"
                                       "Подожди секунду и нажми Connect ещё раз.\n");

} // namespace

class SingboxProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timingDefaults() {
        // The other tests run on fastEngineTiming(), so the values of a default-constructed timing
        // are checked only here.
        const SingboxProcessTiming timing;
        QCOMPARE(timing.readinessDeadline, 25000ms);
        QCOMPARE(timing.readinessProbe, 100ms);
        QCOMPARE(timing.readinessConfirmation, 400ms);
        QCOMPARE(timing.retryDelay, 2000ms);
        QCOMPARE(timing.sweepSettle, 1500ms);
        QCOMPARE(timing.retrySweepSettle, 2000ms);
        QCOMPARE(timing.tools.netstat, 5000ms);
        QCOMPARE(timing.tools.tasklist, 5000ms);
        QCOMPARE(timing.tools.taskkill, 2000ms);
        QCOMPARE(timing.tools.where, 5000ms);
        QCOMPARE(timing.tools.engineVersion, 5000ms);
        QCOMPARE(timing.tools.powershell, 10000ms);
        QCOMPARE(timing.exitWait, 600ms);
        QCOMPARE(timing.killExitWait, 400ms);
        QCOMPARE(timing.stopSettle, 1500ms);
        QCOMPARE(timing.portGuard.recheckDelay, 300ms);
    }

    void firstStartSweepsNothingAndLaterStartsSweepFirst() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        Rig rig(fixture);
        const QString document = fixture.minimalDocument();
        waitForTask(rig.process.start(document));
        QVERIFY(rig.process.isRunning());
        QCOMPARE(fixture.engineStarts().size(), 1);
        QCOMPARE(fixture.engineStarts()[0].arguments,
                 (QStringList{QStringLiteral("run"), QStringLiteral("-c"), document}));
        QCOMPARE(fixture.engineStarts()[0].workingDir, fixture.programDir());
        // A first start only looks: netstat for the port, tasklist for running engines. The exact
        // list shows that no taskkill is run, as nothing has been stopped yet.
        QCOMPARE(fixture.toolCallLines(),
                 (QStringList{QStringLiteral("netstat -ano -p tcp"),
                              QStringLiteral("tasklist /FI IMAGENAME eq sing-box.exe /FO CSV /NH")}));
        QVERIFY(!rig.process.lastStopAt());

        const qint64 first = fixture.engineStarts()[0].pid;
        waitForTask(rig.process.stop(false));
        QVERIFY(!rig.process.isRunning());
        QVERIFY(!StandinState::isAlive(first));
        QVERIFY(rig.process.lastStopAt());
        // A stop goes by the pid of the held engine; /T takes its child processes along and /F
        // forces the end.
        QCOMPARE(fixture.toolCallLines(QStringLiteral("taskkill")),
                 QStringList{QStringLiteral("taskkill /PID %1 /T /F").arg(first)});

        waitForTask(rig.process.start(document));
        QCOMPARE(fixture.engineStarts().size(), 2);
        // After a stop the next start first kills by image name, which also reaches engines this
        // object does not hold. The call is the last taskkill in the log, behind the one by pid.
        QCOMPARE(fixture.toolCallLines(QStringLiteral("taskkill")).last(),
                 QStringLiteral("taskkill /IM sing-box.exe /T /F"));
        waitForTask(rig.process.stop(false));
    }

    void startWhileHeldStartsNothing() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        Rig rig(fixture);
        waitForTask(rig.process.start(fixture.minimalDocument()));
        // Counted before the second start, so equal numbers show that it ran no tool. It also ends
        // without a failure although it names another document: the running engine keeps the one
        // it has.
        const qsizetype toolRuns = fixture.toolCalls().size();
        waitForTask(rig.process.start(QStringLiteral("/elsewhere/other.json")));
        QCOMPARE(fixture.engineStarts().size(), 1);
        QCOMPARE(fixture.toolCalls().size(), toolRuns);
        waitForTask(rig.process.stop(false));
    }

    // Each failing attempt is retried once, after all engines were swept; every engine ends up stopped.
    void failedStartsAreRetriedOnce_data() {
        // Names and values in turn, so that one row can set several variables.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("failure");
        // The port opens and the engine lives on, so the FATAL line alone fails the start. It does
        // not mention tun and still leads to the text about the adapter.
        QTest::newRow("FATAL on stderr, engine stays up")
            << QStringList{QString::fromLatin1(standin::stderrVar),
                           QStringLiteral("FATAL[0000] start service: boom\n")}
            << tunBusy + QStringLiteral("FATAL[0000] start service: boom\n");
        // No FATAL this time: naming the tun interface is enough, and standard output is read as
        // well as standard error.
        QTest::newRow("tun interface named on stdout")
            << QStringList{QString::fromLatin1(standin::stdoutVar),
                           QStringLiteral("ERROR configure tun interface: no\n"),
                           QString::fromLatin1(standin::noPortVar), QStringLiteral("1")}
            << tunBusy + QStringLiteral("ERROR configure tun interface: no\n");
        // With no output to quote, the failure falls back to a sentence about the port. It says 25
        // s although this test sets a deadline of 400 ms: the number in the text does not follow
        // the timing, so a new default deadline needs a new text too.
        QTest::newRow("port never opens, nothing printed")
            << QStringList{QString::fromLatin1(standin::noPortVar), QStringLiteral("1")}
            << QStringLiteral("Bad state: sing-box не запустился:\nпорт 2080 не открылся за 25с");
        // Whatever the engine printed takes the place of that sentence, even a harmless INFO line.
        QTest::newRow("port never opens, output kept")
            << QStringList{QString::fromLatin1(standin::noPortVar), QStringLiteral("1"),
                           QString::fromLatin1(standin::stdoutVar), QStringLiteral("INFO waiting\n")}
            << QStringLiteral("Bad state: sing-box не запустился:\nINFO waiting\n");
        // The engine ends after 250 ms, inside the 800 ms confirmation set by the test: an open
        // port alone does not make a start succeed.
        QTest::newRow("port opens, engine ends within the confirmation")
            << QStringList{QString::fromLatin1(standin::exitAfterVar), QStringLiteral("250"),
                           QString::fromLatin1(standin::stdoutVar), QStringLiteral("bye\n")}
            << QStringLiteral("Bad state: sing-box не запустился:\nbye\n");
        // The end after 50 ms comes well before the 400 ms deadline. The text quotes the engine's
        // output and says nothing about the port.
        QTest::newRow("engine ends before the port opens")
            << QStringList{QString::fromLatin1(standin::noPortVar),    QStringLiteral("1"),
                           QString::fromLatin1(standin::exitAfterVar), QStringLiteral("50"),
                           QString::fromLatin1(standin::stderrVar),    QStringLiteral("bad config\n")}
            << QStringLiteral("Bad state: sing-box не запустился:\nbad config\n");
    }
    // Trying again cannot give the engine a right the system denies it.
    void lackOfTunRightIsNotRetried() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Holds both FATAL and "tun interface", each of which is enough for the adapter text and a
        // second try in the table above. "operation not permitted" has to win over them.
        const QString output =
            QStringLiteral("FATAL[0000] configure tun interface: operation not permitted\n");
        fixture.setEnv(standin::stderrVar, output);
        Rig rig(fixture);
        // Caught by hand because the kind of the failure is checked as well as its text, and
        // failureOf gives only the text.
        std::exception_ptr failure;
        try {
            waitForTask(rig.process.start(fixture.minimalDocument()));
        } catch (...) {
            failure = std::current_exception();
        }
        QCOMPARE(failureKind(failure), FailureKind::TunPermission);
        QCOMPARE(failureText(failure), QStringLiteral("Bad state: sing-box не запустился:\n") + output);
        // One start; a retry would have made it two.
        QCOMPARE(fixture.engineStarts().size(), 1);
        QVERIFY(allEnginesGone(fixture));
    }

    void failedStartsAreRetriedOnce() {
        QFETCH(QStringList, environment);
        QFETCH(QString, failure);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Takes the list in pairs. The condition i + 1 < size also keeps a name without a value
        // from reading past the end.
        for (qsizetype i = 0; i + 1 < environment.size(); i += 2)
            fixture.setEnv(environment[i].toLatin1().constData(), environment[i + 1]);
        SingboxProcessTiming timing = test::fastEngineTiming();
        // The short deadline lets the rows without a port fail quickly, as they wait for it in
        // both attempts. The long confirmation makes sure that an exit after 250 ms still falls
        // within it.
        timing.readinessDeadline = 400ms;
        timing.readinessConfirmation = 800ms;
        Rig rig(fixture, timing);
        QCOMPARE(failureOf(rig.process.start(fixture.minimalDocument())), failure);
        // The first attempt and its only retry. The sweep checked below goes by image name, not by
        // the pid of the failed engine.
        QCOMPARE(fixture.engineStarts().size(), 2);
        QVERIFY(!rig.process.isRunning());
        QVERIFY(allEnginesGone(fixture));
        QVERIFY(fixture.toolCallLines(QStringLiteral("taskkill"))
                    .contains(QStringLiteral("taskkill /IM sing-box.exe /T /F")));
    }

    // Whatever the program is called: a name with the engine's trouble words in it is no reason to retry.
    void foreignProgramOnThePortEndsTheStartAtOnce_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain name") << QStringLiteral("python.exe");
        // The name becomes part of the failure text, where "tun" and "fatal" would look like
        // engine trouble to a check that searched the text.
        QTest::newRow("name with trouble words") << QStringLiteral("wintun-fatal.exe");
    }
    void foreignProgramOnThePortEndsTheStartAtOnce() {
        QFETCH(QString, program);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Adds a listener on port 2080 owned by pid 4242 to what netstat reports; the file written
        // next gives that pid its name.
        fixture.state().write(
            QString::fromLatin1(standin::netstatExtra),
            "  TCP    127.0.0.1:2080         0.0.0.0:0              LISTENING       4242\n");
        fixture.state().write(QStringLiteral("names/4242"), program.toUtf8());
        Rig rig(fixture);
        QCOMPARE(failureOf(rig.process.start(fixture.minimalDocument())),
                 QStringLiteral("Bad state: Порт 2080 занят процессом %1 (pid 4242), не sing-box. "
                                "Освободи вручную.")
                     .arg(program));
        // Nothing is started and the other program is left alone. The single netstat run shows
        // that there was no second attempt.
        QVERIFY(fixture.engineStarts().isEmpty());
        QVERIFY(fixture.toolCalls(QStringLiteral("taskkill")).isEmpty());
        QCOMPARE(fixture.toolCalls(QStringLiteral("netstat")).size(), 1);
    }

    void stopSurvivesMissingOrHangingTaskkill_data() {
        QTest::addColumn<bool>("missing");
        QTest::newRow("missing") << true;
        QTest::newRow("hanging") << false;
    }
    void stopSurvivesMissingOrHangingTaskkill() {
        QFETCH(bool, missing);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        SingboxProcessTiming timing = test::fastEngineTiming();
        // In the hanging row stop waits this long for taskkill before it goes on without it.
        timing.tools.taskkill = 300ms;
        Rig rig(fixture, timing);
        waitForTask(rig.process.start(fixture.minimalDocument()));
        // Taken away only now, so that the start before it runs under normal conditions.
        if (missing)
            fixture.removeTool(QStringLiteral("taskkill"));
        else
            fixture.hangTool(QStringLiteral("taskkill"));
        int exits = 0;
        // Must stay uncalled: a stop that was asked for is not reported as an exit.
        rig.process.onExit = [&] { ++exits; };
        QCOMPARE(failureOf(rig.process.stop(false)), QString());
        QVERIFY(!rig.process.isRunning());
        // The engine has to be gone although taskkill did nothing, so stop must be able to end it
        // in another way.
        QVERIFY(allEnginesGone(fixture));
        QCOMPARE(exits, 0);
        QVERIFY(rig.process.onExit); // handed back after the stop
    }

    void stopWithNothingHeldNeitherWaitsNorMarks() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        SingboxProcessTiming timing = test::fastEngineTiming();
        // Ten seconds against the limit of 5000 ms below, so a stop that settled would be plain to
        // see. The test passes true to stop to ask for the wait.
        timing.stopSettle = 10s;
        Rig rig(fixture, timing);
        QElapsedTimer elapsed;
        elapsed.start();
        waitForTask(rig.process.stop(true));
        QVERIFY(elapsed.elapsed() < 5000);
        // The mark is left for stops that ended an engine.
        // firstStartSweepsNothingAndLaterStartsSweepFirst shows it being set by such a stop.
        QVERIFY(!rig.process.lastStopAt());
        QVERIFY(fixture.toolCalls(QStringLiteral("taskkill")).isEmpty());
    }

    void onlyASettledStopWaits_data() {
        QTest::addColumn<bool>("settle");
        QTest::newRow("settle") << true;
        QTest::newRow("no settle") << false;
    }
    void onlyASettledStopWaits() {
        QFETCH(bool, settle);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        SingboxProcessTiming timing = test::fastEngineTiming();
        timing.stopSettle = 1s;
        Rig rig(fixture, timing);
        waitForTask(rig.process.start(fixture.minimalDocument()));
        QVERIFY(rig.process.isRunning());
        // Started after the engine is up, so only the stop is timed. The comparison works both
        // ways: with settle the stop takes at least 900 ms, without it less.
        QElapsedTimer elapsed;
        elapsed.start();
        waitForTask(rig.process.stop(settle));
        // Qt's coarse timers may end a 1 s wait up to 5 % early.
        QCOMPARE(elapsed.elapsed() >= 900, settle);
    }

    void engineEndingByItselfReachesOnExit() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Has to be longer than the readiness check under the fast timing, or start would fail and
        // the isRunning check after it would not be reached.
        fixture.setEnv(standin::exitAfterVar, QStringLiteral("600"));
        Rig rig(fixture);
        int exits = 0;
        // Set before the start, so that an exit soon after readiness cannot be missed.
        rig.process.onExit = [&] { ++exits; };
        waitForTask(rig.process.start(fixture.minimalDocument()));
        QVERIFY(rig.process.isRunning());
        // The exit is noticed through the event loop, which QTRY keeps turning while it waits.
        QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 5000);
        QVERIFY(!rig.process.isRunning());
    }

    void outputTailKeepsTheLast4000Characters_data() {
        QTest::addColumn<QList<int>>("chunkSizes");
        QTest::addColumn<int>("kept");
        // The tail is cut only when it grows past 8000 characters, and then to its last 4000. So
        // 9000 leaves 4000, exactly 8000 stays whole, and 7000 + 2000 = 9000 leaves 4000. In the
        // last row 8500 is cut to 4000 and then grows by 3000 to 7000.
        QTest::newRow("9000 at once") << QList<int>{9000} << 4000;
        QTest::newRow("8000 exactly") << QList<int>{8000} << 8000;
        QTest::newRow("7000 then 2000") << QList<int>{7000, 2000} << 4000;
        QTest::newRow("trimmed, then more") << QList<int>{8500, 3000} << 7000;
    }
    void outputTailKeepsTheLast4000Characters() {
        QFETCH(QList<int>, chunkSizes);
        QFETCH(int, kept);
        QString all;
        QString tail;
        for (const int size : chunkSizes) {
            QString chunk;
            // Letters follow the position in the whole output: all grows only once the chunk is
            // complete, so the alphabet runs on across chunks. A cut that is off by a few
            // characters shows as shifted letters.
            for (int i = 0; i < size; ++i)
                chunk += QChar(char16_t(u'a' + (all.size() + i) % 26));
            all += chunk;
            appendOutputTail(tail, chunk);
        }
        QCOMPARE(tail, all.right(kept));
    }

    void recentLogHoldsTheEnginesLatestOutput() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        QString output;
        // Each line has 10 characters with its line break, so 900 lines make 9000, and "tail!"
        // with its line break brings that to 9006. This is over 8000, so at least one cut has to
        // happen.
        for (int i = 0; i < 900; ++i)
            output += QStringLiteral("%1 line\n").arg(i, 4, 10, QLatin1Char('0'));
        output += QStringLiteral("tail!\n");
        fixture.setEnv(standin::stdoutVar, output);
        Rig rig(fixture);
        waitForTask(rig.process.start(fixture.minimalDocument()));
        // However the pipe splits the 9000 characters, the tail is bounded and ends with the latest output.
        const QString log = rig.process.recentLog();
        // Both bounds can be met: all 9006 at once are cut to 4000, while 8500 followed by 506 end
        // as 4506.
        QVERIFY(log.size() >= 4000 && log.size() <= 8000);
        QCOMPARE(log, output.right(log.size()));
        waitForTask(rig.process.stop(false));
        QCOMPARE(rig.process.recentLog(), log); // kept after the engine ended
    }

    void versionDecidesTunDnsMode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("supported");
        // Support starts with 1.14, and the major number decides before the minor: 2.0.1 has it
        // despite minor 0, and 0.99.0 lacks it despite minor 99.
        QTest::newRow("1.13.2") << QStringLiteral("sing-box version 1.13.2\n") << 0 << false;
        QTest::newRow("1.14.0") << QStringLiteral("sing-box version 1.14.0\n") << 0 << true;
        QTest::newRow("2.0.1") << QStringLiteral("sing-box version 2.0.1\n") << 0 << true;
        QTest::newRow("0.99.0") << QStringLiteral("sing-box version 0.99.0\n") << 0 << false;
        // A number is read only behind the lower-case word "version", and only when the query
        // exits with 0. Otherwise there is no version and so no support.
        QTest::newRow("no word version") << QStringLiteral("sing-box 1.14.0\n") << 0 << false;
        QTest::newRow("Version in capitals") << QStringLiteral("Version 1.14.0\n") << 0 << false;
        QTest::newRow("failed query") << QStringLiteral("sing-box version 1.14.0\n") << 1 << false;
    }
    void versionDecidesTunDnsMode() {
        QFETCH(QString, text);
        QFETCH(int, exitCode);
        QFETCH(bool, supported);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        fixture.setEnv(standin::versionTextVar, text);
        fixture.setEnv(standin::versionExitVar, QString::number(exitCode));
        Rig rig(fixture);
        // Asked twice, and version() below asks a third time. A version found at first makes that
        // one engine run in all, otherwise three. 0.99.0 counts as found although it lacks the
        // mode.
        QCOMPARE(waitForTask(rig.process.supportsTunDnsMode()), supported);
        QCOMPARE(waitForTask(rig.process.supportsTunDnsMode()), supported);
        // A version once read is kept; a query that found none is asked again.
        const bool found = waitForTask(rig.process.version()).has_value();
        QCOMPARE(fixture.engineRuns().size(), found ? 1 : 3);
    }

    void versionReadsStandardErrorToo() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        fixture.setEnv(standin::versionTextVar, QString());
        // The version to be read stands only here, without the program's name before it and
        // without a line break after it.
        fixture.setEnv(standin::stderrVar, QStringLiteral("version 1.14.3"));
        Rig rig(fixture);
        const std::optional<SingboxVersion> version = waitForTask(rig.process.version());
        QVERIFY(version);
        QCOMPARE((QList<int>{version->major, version->minor, version->patch}), (QList<int>{1, 14, 3}));
    }

    void findsTheEngine_data() {
        // Serves twice: as the folder under root where the engine is put, and as the name of the
        // case the test branches on.
        QTest::addColumn<QString>("place");
        QTest::newRow("beside the client") << QStringLiteral("program");
        QTest::newRow("local Programs") << QStringLiteral("local/Programs/Kiv");
        QTest::newRow("local Kiv") << QStringLiteral("local/Kiv");
        QTest::newRow("found by where") << QStringLiteral("where");
        QTest::newRow("nowhere") << QString();
    }
    void findsTheEngine() {
        QFETCH(QString, place);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        const QString root = QFileInfo(fixture.programDir()).absolutePath();
        // Points the search at a folder beside the program's, so that an engine installed on the
        // machine itself cannot be found there.
        fixture.setEnv("LOCALAPPDATA", root + QStringLiteral("/local"));
        QString expected = fixture.enginePath();
        // The fixture has an engine beside the client. It has to go in the other rows, or it would
        // be found in place of the one they expect.
        if (place != QLatin1String("program")) {
            fixture.removeProgramFile(QStringLiteral("sing-box.exe"));
            expected = place.isEmpty() ? QString()
                                       : root + QLatin1Char('/') + place + QStringLiteral("/sing-box.exe");
        }
        // The "nowhere" row has no expected path and creates nothing. The folder must be made
        // first, as link() does not create it.
        if (!expected.isEmpty() && place != QLatin1String("program")) {
            QVERIFY(QDir().mkpath(QFileInfo(expected).absolutePath()));
            QVERIFY(QFile::link(QStringLiteral(KIV_TEST_BIN_DIR "/standin_engine"), expected));
        }
        // The other rows show which folders are searched; root/where is not among them, so only
        // this answer leads there. The spaces, the CR LF and the second hit check that the first
        // line is taken and trimmed.
        if (place == QLatin1String("where"))
            fixture.state().write(QString::fromLatin1(standin::whereAnswer),
                                  (expected + QStringLiteral("  \r\nC:\\other\\sing-box.exe\r\n")).toUtf8());
        Rig rig(fixture);
        QString found;
        // A lambda coroutine reaches its captures through the lambda object, which lives until the
        // end of this statement. That is enough only because failureOf waits for the task within
        // it; a task kept for later would use a dead object.
        const QString failure =
            failureOf([&]() -> QCoro::Task<> { found = co_await rig.process.resolveBinary(); }());
        // When the search throws, found is not assigned and stays empty, as the "nowhere" row
        // expects.
        QCOMPARE(found, expected);
        QCOMPARE(failure, expected.isEmpty()
                              ? QStringLiteral("Bad state: sing-box.exe не найден рядом с Kiv.\n"
                                               "Переустанови клиент с GitHub Releases.")
                              : QString());
        // where is the last resort: it runs once in the "where" and "nowhere" rows, and not at all
        // when one of the folders has the engine.
        QCOMPARE(fixture.toolCalls(QStringLiteral("where")).size(),
                 place.isEmpty() || place == QLatin1String("where") ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(SingboxProcessTest)
#include "tst_singbox_process.moc"
