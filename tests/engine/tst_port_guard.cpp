#include "core/wait_for.h"
#include "support/standin_env.h"
#include "support/standin_fixture.h"
#include "support/task_failure.h"
#include "engine/port_guard.h"
#include "engine/windows_engine_host.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
QString netstatLine(const QString& address, const QString& foreign, const QString& state, qint64 pid) {
    return QStringLiteral("  TCP    %1         %2              %3       %4\n")
        .arg(address, foreign, state)
        .arg(pid);
}

QString listening(const QString& address, qint64 pid) {
    return netstatLine(address, QStringLiteral("0.0.0.0:0"), QStringLiteral("LISTENING"), pid);
}

// An entry reads pid=image: "4242=python.exe" becomes a file named 4242 with the content
// python.exe. A pid without an entry stays nameless to tasklist. This has to run before the host
// asks its tools.
void declare(StandinFixture& fixture, const QString& netstat, const QStringList& names) {
    fixture.state().write(QString::fromLatin1(standin::netstatExtra), netstat.toUtf8());
    for (const QString& entry : names)
        fixture.state().write(QString::fromLatin1(standin::namesDir) + QLatin1Char('/') +
                                  entry.section(QLatin1Char('='), 0, 0),
                              entry.section(QLatin1Char('='), 1).toUtf8());
}

} // namespace

class PortGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesListenersOfTheMixedPort_data() {
        QTest::addColumn<QString>("netstat");
        QTest::addColumn<QList<qint64>>("pids");
        // The rows spell out 2080 while the parser is given PortGuard::mixedPort, so a new port
        // number means changing both.
        QTest::newRow("loopback") << listening(QStringLiteral("127.0.0.1:2080"), 4242) << QList<qint64>{4242};
        QTest::newRow("lower case") << listening(QStringLiteral("127.0.0.1:2080"), 4242).toLower()
                                    << QList<qint64>{4242};
        // With CRLF the carriage return stands right after the pid and must not spoil the number.
        QTest::newRow("any address, CRLF") << listening(QStringLiteral("0.0.0.0:2080"), 77)
                                                  .replace(QStringLiteral("\n"), QStringLiteral("\r\n"))
                                           << QList<qint64>{77};
        // 20800 begins with the digits 2080, so the port has to be compared as a whole.
        QTest::newRow("port 20800") << listening(QStringLiteral("127.0.0.1:20800"), 4242) << QList<qint64>{};
        QTest::newRow("IPv6") << listening(QStringLiteral("[::]:2080"), 4242) << QList<qint64>{};
        // A listener bound to one network address is left out, unlike those on loopback and
        // 0.0.0.0.
        QTest::newRow("network address")
            << listening(QStringLiteral("192.168.1.5:2080"), 4242) << QList<qint64>{};
        QTest::newRow("established")
            << QStringLiteral("  TCP    127.0.0.1:2080   127.0.0.1:50000   ESTABLISHED   4242\n")
            << QList<qint64>{};
        // Windows translates the headings and the state column; the foreign address of a listener does not
        // change.
        QTest::newRow("English headings")
            << QStringLiteral(
                   "\nActive Connections\n\n  Proto  Local Address          Foreign Address        "
                   "State           PID\n") +
                   listening(QStringLiteral("127.0.0.1:2080"), 4242)
            << QList<qint64>{4242};
        QTest::newRow("German")
            << QStringLiteral(
                   "\nAktive Verbindungen\n\n  Proto  Lokale Adresse         Remoteadresse          "
                   "Status           PID\n") +
                   netstatLine(QStringLiteral("127.0.0.1:2080"), QStringLiteral("0.0.0.0:0"),
                               QStringLiteral("ABHÖREN"), 4242) +
                   netstatLine(QStringLiteral("127.0.0.1:2080"), QStringLiteral("127.0.0.1:50000"),
                               QStringLiteral("HERGESTELLT"), 5353)
            << QList<qint64>{4242};
        QTest::newRow("German read in another code page")
            << netstatLine(QStringLiteral("0.0.0.0:2080"), QStringLiteral("0.0.0.0:0"),
                           QStringLiteral("ABH™REN"), 4242)
            << QList<qint64>{4242};
        QTest::newRow("Russian headings")
            << QStringLiteral(
                   "\nАктивные подключения\n\n  Имя    Локальный адрес        Внешний адрес          "
                   "Состояние       PID\n") +
                   listening(QStringLiteral("0.0.0.0:2080"), 77) +
                   netstatLine(QStringLiteral("0.0.0.0:2080"), QStringLiteral("10.0.0.2:443"),
                               QStringLiteral("ESTABLISHED"), 78)
            << QList<qint64>{77};
        // Pid 9 listens on two addresses and is reported once; 3 is read last but comes first in
        // the sorted list.
        QTest::newRow("same id twice, sorted")
            << listening(QStringLiteral("127.0.0.1:2080"), 9) + listening(QStringLiteral("0.0.0.0:2080"), 9) +
                   listening(QStringLiteral("0.0.0.0:2080"), 3)
            << QList<qint64>{3, 9};
    }
    void parsesListenersOfTheMixedPort() {
        QFETCH(QString, netstat);
        QFETCH(QList<qint64>, pids);
        QCOMPARE(WindowsEngineHost::parseNetstatPids(netstat, PortGuard::mixedPort), pids);
    }

    void namesListenersThroughTasklist() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        declare(fixture, {}, {QStringLiteral("4242=python.exe")});
        ProcessToolRunner tools(fixture.paths().environment);
        // The higher pid comes first in the text, yet names and tasklist calls are expected in
        // ascending order, 4242 before 5151. The text is passed in directly, which is why
        // declare() got no netstat text and no netstat call is expected below.
        const QString netstat = listening(QStringLiteral("127.0.0.1:2080"), 5151) +
                                listening(QStringLiteral("127.0.0.1:2080"), 4242);
        const QList<PortListener> listeners =
            waitForTask(WindowsEngineHost::nameNetstatListeners(tools, {}, netstat, PortGuard::mixedPort));
        QCOMPARE(listeners.size(), 2);
        QCOMPARE(listeners[0].name, QStringLiteral("python.exe"));
        QCOMPARE(listeners[0].pid, 4242);
        QCOMPARE(listeners[1].name, QStringLiteral("pid-5151")); // tasklist printed its "no tasks" message
        QCOMPARE(fixture.toolCallLines(),
                 (QStringList{QStringLiteral("tasklist /FI PID eq 4242 /FO CSV /NH"),
                              QStringLiteral("tasklist /FI PID eq 5151 /FO CSV /NH")}));
    }

    // Listeners declared in the netstat answer only: nothing taskkill could kill.
    void refusesOrGivesUpOnListeners_data() {
        QTest::addColumn<QString>("netstat");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("kills");
        QTest::newRow("nothing listens") << QString() << QStringList() << QString() << QStringList();
        // Both pids have names, one even the engine's, so the empty result comes from the
        // addresses and not from a missing name.
        QTest::newRow("IPv6 and port 20800 ignored")
            << listening(QStringLiteral("[::]:2080"), 11) + listening(QStringLiteral("127.0.0.1:20800"), 12)
            << QStringList{QStringLiteral("11=sing-box.exe"), QStringLiteral("12=python.exe")} << QString()
            << QStringList();
        QTest::newRow("foreign program")
            << listening(QStringLiteral("127.0.0.1:2080"), 4242)
            << QStringList{QStringLiteral("4242=python.exe")}
            << QStringLiteral("Bad state: Порт 2080 занят процессом python.exe (pid 4242), не "
                              "sing-box. Освободи вручную.")
            << QStringList();
        // Without a name from tasklist the fallback is pid-5151, which is not an engine name: the
        // guard refuses and kills nothing.
        QTest::newRow("unnamed process")
            << listening(QStringLiteral("0.0.0.0:2080"), 5151) << QStringList()
            << QStringLiteral("Bad state: Порт 2080 занят процессом pid-5151 (pid 5151), не "
                              "sing-box. Освободи вручную.")
            << QStringList();
        // Pid 10 is an engine and is killed before 20 makes the guard refuse. A refusal therefore
        // does not mean that nothing was ended.
        QTest::newRow("engine first, then foreign")
            << listening(QStringLiteral("127.0.0.1:2080"), 10) +
                   listening(QStringLiteral("127.0.0.1:2080"), 20)
            << QStringList{QStringLiteral("10=sing-box.exe"), QStringLiteral("20=nginx.exe")}
            << QStringLiteral(
                   "Bad state: Порт 2080 занят процессом nginx.exe (pid 20), не sing-box. Освободи вручную.")
            << QStringList{QStringLiteral("taskkill /PID 10 /F")};
        // The declared netstat text stays the same after taskkill, so 999999 is still listed when
        // the port is looked at again. One kill is tried, then the guard gives up and reports the
        // holder as name:pid.
        QTest::newRow("engine that survives the kill")
            << listening(QStringLiteral("127.0.0.1:2080"), 999999)
            << QStringList{QStringLiteral("999999=SingBox.exe")}
            << QStringLiteral("Bad state: Порт 2080 всё ещё занят после kill: SingBox.exe:999999")
            << QStringList{QStringLiteral("taskkill /PID 999999 /F")};
    }
    void refusesOrGivesUpOnListeners() {
        QFETCH(QString, netstat);
        QFETCH(QStringList, names);
        QFETCH(QString, failure);
        QFETCH(QStringList, kills);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        declare(fixture, netstat, names);
        ProcessToolRunner tools(fixture.paths().environment);
        WindowsEngineHost host(fixture.paths(), tools, {});
        QCOMPARE(failureOf(PortGuard::ensureMixedPortFree(host, {20ms})), failure);
        // Only the kills are compared here, since the calls of netstat and tasklist differ with
        // the listeners of the row.
        QCOMPARE(fixture.toolCallLines(QStringLiteral("taskkill")), kills);
    }

    void freePortCompletesWithoutWaiting() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        ProcessToolRunner tools(fixture.paths().environment);
        WindowsEngineHost host(fixture.paths(), tools, {});
        QElapsedTimer elapsed;
        elapsed.start();
        waitForTask(PortGuard::ensureMixedPortFree(host, {10s}));
        // The 10 s handed to the guard is longer than this limit, so a guard that waited on a free
        // port would fail here.
        QVERIFY(elapsed.elapsed() < 5000);
        // One netstat call and nothing else: with no listener there is no name to ask for.
        QCOMPARE(fixture.toolCallLines(), QStringList{QStringLiteral("netstat -ano -p tcp")});
    }

    void killsEnginesHoldingThePort_data() {
        QTest::addColumn<QString>("imageName");
        QTest::newRow("sing-box.exe") << QStringLiteral("sing-box.exe");
        QTest::newRow("SingBox in other case") << QStringLiteral("SINGBOX-x64.EXE");
    }
    void killsEnginesHoldingThePort() {
        QFETCH(QString, imageName);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        fixture.setEnv(standin::imageNameVar, imageName);
        const qint64 pid = fixture.launchEngine();
        QVERIFY(pid > 0);
        ProcessToolRunner tools(fixture.paths().environment);
        WindowsEngineHost host(fixture.paths(), tools, {});
        // anyEngineRunning() finds sing-box.exe but not SINGBOX-x64.EXE, while the guard below
        // ends both: its name test is wider and ignores case.
        QCOMPARE(waitForTask(host.anyEngineRunning()), imageName == QLatin1String("sing-box.exe"));
        waitForTask(PortGuard::ensureMixedPortFree(host, {20ms}));
        QVERIFY(!StandinState::isAlive(pid));
        QCOMPARE(fixture.toolCallLines(QStringLiteral("taskkill")),
                 QStringList{QStringLiteral("taskkill /PID %1 /F").arg(pid)});
        // For the second row this was false before the kill as well, so there isAlive() above is
        // what proves the end.
        QVERIFY(!waitForTask(host.anyEngineRunning()));
        QCOMPARE(fixture.toolCalls(QStringLiteral("netstat")).size(), 2); // looked again after the kill
    }
};

QTEST_GUILESS_MAIN(PortGuardTest)
#include "tst_port_guard.moc"
