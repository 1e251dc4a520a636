/*
 * Runs KivTunnel through starts, failures, stops and an engine that ends unasked. It is judged
 * mostly by what it leaves outside itself: the document on disk, the engine starts and tool calls
 * the fixture recorded, and the answers on the control port. Each test makes a fixture first and
 * then a Rig on its paths; files in the fixture's state and environment variables decide how the
 * engine and the tools behave. The control port 9090 is fixed, so two runs at once on one machine
 * would disturb each other.
 */
#include "core/wait_for.h"
#include "support/engine_test_values.h"
#include "support/standin_env.h"
#include "support/standin_fixture.h"
#include "support/task_failure.h"
#include "engine/kiv_tunnel.h"

#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace {

// The order of the members matters: tools is built before tunnel, whose constructor receives it,
// and is destroyed after it. Swapping the two declarations would hand the tunnel an object that
// does not exist yet.
struct Rig {
    explicit Rig(StandinFixture& fixture)
        : tools(fixture.paths().environment),
          tunnel(fixture.paths(), tools, QStringLiteral("api.kiv.example"), test::fastEngineTiming()) {}
    // Only the domains vary between calls. Endpoint, mode and the empty set stay the same, so a
    // difference between two documents' rules comes from the domains.
    QCoro::Task<> start(const QStringList& domains = {QStringLiteral("example.com")}) {
        return tunnel.start(domains, test::sampleEndpoint(), ProxyMode::Whitelist, OrderedStringSet());
    }
    ProcessToolRunner tools;
    KivTunnel tunnel;
};

QString documentPath(const StandinFixture& fixture) {
    return fixture.supportDir() + QStringLiteral("/sing-box.json");
}

// A file that cannot be opened gives a null value. The last argument turns parse exceptions off,
// so broken JSON gives a discarded value instead of throwing.
nlohmann::ordered_json readDocument(const StandinFixture& fixture) {
    QFile file(documentPath(fixture));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
}

// The status line of GET /traffic on the control address, with or without the bearer secret.
QByteArray trafficStatus(const QString& secret) {
    // The blocking waits need no event loop here, because the answering side is the engine in its
    // own process.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), 9090);
    if (!socket.waitForConnected(3000))
        return {};
    QByteArray request = "GET /traffic HTTP/1.1\r\nHost: 127.0.0.1:9090\r\n";
    // An empty secret leaves the header out altogether, which is how the tests ask without
    // authorization.
    if (!secret.isEmpty())
        request += "Authorization: Bearer " + secret.toUtf8() + "\r\n";
    socket.write(request + "\r\n");
    QByteArray answer;
    // The answer may come in pieces, so reading goes on until the first line is complete. It does
    // not wait for the connection to close, so an answer that keeps streaming does not hold the
    // test up.
    while (!answer.contains("\r\n") && socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer.left(answer.indexOf("\r\n"));
}

// Gives the program name of each recorded call in the order of the calls; value(0) yields an empty
// string for an empty record instead of reading out of range.
QStringList toolNames(const StandinFixture& fixture) {
    QStringList names;
    for (const QStringList& call : fixture.toolCalls())
        names.append(call.value(0));
    return names;
}

const QString permissionMessage =
    QStringLiteral("Bad state: Windows TUN: адаптер занят или нет прав администратора.\n"
                   "Подожди 2\u20133 сек и нажми Connect ещё раз.");

} // namespace

class KivTunnelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startWritesAPrivateDocumentWithAFreshSecret() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Leaves an older document that group and others may read. Without it, the test would show
        // only that a new file is private, not that an existing one is tightened.
        QFile earlier(documentPath(fixture));
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("{}") == 2);
        // Closing flushes the two bytes and lets go of the file before the tunnel writes its own
        // document there.
        earlier.close();
        QVERIFY(
            earlier.setPermissions(earlier.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        Rig rig(fixture);

        waitForTask(rig.start());
        QVERIFY(rig.tunnel.isRunning());
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The owner's bits are masked out; any bit left for group or others fails.
        QCOMPARE(QFileInfo(documentPath(fixture)).permissions() & others, QFileDevice::Permissions());
        const QString secret = rig.tunnel.controlSecret();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(secret).hasMatch());
        const nlohmann::ordered_json document = readDocument(fixture);
        QCOMPARE(QString::fromStdString(document["experimental"]["clash_api"].value("secret", "")), secret);
        QCOMPARE(fixture.engineStarts().size(), 1);
        QCOMPARE(fixture.engineStarts()[0].arguments,
                 (QStringList{QStringLiteral("run"), QStringLiteral("-c"), documentPath(fixture)}));
        // The document's secret is also the one the running engine accepts, and the next check
        // shows that leaving it out is refused.
        QCOMPARE(trafficStatus(secret), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(trafficStatus({}), QByteArray("HTTP/1.1 401 Unauthorized"));

        // A start with an engine held rewrites the document but keeps the engine and its secret.
        waitForTask(rig.start({QStringLiteral("other.example")}));
        QCOMPARE(fixture.engineStarts().size(), 1);
        QCOMPARE(rig.tunnel.controlSecret(), secret);
        // Searching the dumped text finds the domain wherever it sits, so the check does not
        // depend on the layout of the rules.
        QVERIFY(readDocument(fixture).dump().find("other.example") != std::string::npos);
        QCOMPARE(trafficStatus(secret), QByteArray("HTTP/1.1 200 OK"));

        waitForTask(rig.tunnel.stop(false));
        waitForTask(rig.start());
        QCOMPARE(fixture.engineStarts().size(), 2);
        // A secret lasts as long as its engine: the start after a stop launches a second process
        // with a new one.
        QVERIFY(rig.tunnel.controlSecret() != secret);
        QCOMPARE(trafficStatus(rig.tunnel.controlSecret()), QByteArray("HTTP/1.1 200 OK"));
        waitForTask(rig.tunnel.stop(false));
    }

    // "setup" is one of three keywords or else text for the engine to print on stderr. "failure"
    // is the complete expected message. "documentWritten" tells how far the start got: a missing
    // engine is noticed before the document is written, a missing driver only after.
    void startFailures_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("documentWritten");
        QTest::newRow("engine missing") << QStringLiteral("no engine")
                                        << QStringLiteral("Bad state: sing-box.exe не найден рядом с Kiv.\n"
                                                          "Переустанови клиент с GitHub Releases.")
                                        << false;
        QTest::newRow("driver missing")
            << QStringLiteral("no wintun")
            << QStringLiteral("Bad state: Windows TUN: рядом с sing-box.exe нет wintun.dll.\n"
                              "Переустанови Kiv с GitHub Releases (в пакете должны быть оба "
                              "файла).")
            << true;
        // "Access is denied" is taken as a permission problem, so the user gets advice without the
        // raw engine line.
        QTest::newRow("engine names a permission problem")
            << QStringLiteral("FATAL[0000] start service: configure tun interface: Access is denied.")
            << permissionMessage << true;
        // "<engine>": where the engine lies.
        QTest::newRow("engine lacks CAP_NET_ADMIN")
            << QStringLiteral(
                   "FATAL[0000] start service: start inbound/tun[tun-in]: configure tun interface: "
                   "operation not permitted")
            << QStringLiteral("Bad state: Linux TUN: у sing-box нет права CAP_NET_ADMIN.\n"
                              "Выдай его: sudo setcap cap_net_admin+ep <engine>")
            << true;
        // With no known cause in the output, the message carries the engine's own text at its end,
        // including the newline added in the test body.
        QTest::newRow("engine fails otherwise")
            << QStringLiteral("FATAL[0000] start service: boom")
            << QStringLiteral("Bad state: Windows TUN: адаптер занят или нет прав администратора.\n"
                              "Подожди секунду и нажми Connect ещё раз.\nFATAL[0000] start service: boom\n")
            << true;
        // The message names the port's holder by pid and program. The pid comes from the netstat
        // line added below, the name from the file names/4242.
        QTest::newRow("port held by another program")
            << QStringLiteral("foreign listener")
            << QStringLiteral("Bad state: Порт 2080 занят процессом nginx.exe (pid 4242), не sing-box. "
                              "Освободи вручную.")
            << true;
    }
    void startFailures() {
        QFETCH(QString, setup);
        QFETCH(QString, failure);
        QFETCH(bool, documentWritten);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Whatever matches none of the keywords falls through to the last branch and becomes the
        // engine's stderr, so a mistyped keyword would be run as engine output.
        if (setup == QLatin1String("no engine"))
            fixture.removeProgramFile(QStringLiteral("sing-box.exe"));
        else if (setup == QLatin1String("no wintun"))
            fixture.removeProgramFile(QStringLiteral("wintun.dll"));
        else if (setup == QLatin1String("foreign listener"))
            fixture.state().write(
                QString::fromLatin1(standin::netstatExtra),
                "  TCP    0.0.0.0:2080           0.0.0.0:0              LISTENING       4242\n");
        else
            fixture.setEnv(standin::stderrVar, setup + QLatin1Char('\n'));
        // Written for each row, though it matters only where pid 4242 shows up in the netstat
        // output.
        fixture.state().write(QStringLiteral("names/4242"), "nginx.exe");
        Rig rig(fixture);
        // The engine's path is known only once the fixture exists, so the placeholder is filled in
        // here; rows without it are unchanged.
        QCOMPARE(failureOf(rig.start()), failure.replace(QStringLiteral("<engine>"), fixture.enginePath()));
        QCOMPARE(QFile::exists(documentPath(fixture)), documentWritten);
        QVERIFY(!rig.tunnel.isRunning());
    }

    // The output buffer is cleared only when an engine starts, so a start that fails before launching one
    // is judged with the previous run's output too.
    void permissionTestSeesThePreviousRunsOutput() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // This text reads like a permission problem, yet the first start below succeeds: the
        // output is held against a start only once it has failed.
        fixture.setEnv(standin::stdoutVar,
                       QStringLiteral("WARN open tun: operation not permitted, retrying\n"));
        Rig rig(fixture);
        waitForTask(rig.start());
        waitForTask(rig.tunnel.stop(false));
        // Port 2080 now seems to belong to pid 4242, so the second start fails before it launches
        // an engine and the first run's output is still in the buffer.
        fixture.state().write(
            QString::fromLatin1(standin::netstatExtra),
            "  TCP    127.0.0.1:2080         0.0.0.0:0              LISTENING       4242\n");
        // The same kind of conflict gives the "Порт 2080" message in startFailures; here the
        // leftover line turns it into the permission message.
        QCOMPARE(failureOf(rig.start()), permissionMessage);
        QCOMPARE(fixture.engineStarts().size(), 1);
    }

    void stopResetsTheProxyFirstAndNeverReportsItsOwnEnding() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        Rig rig(fixture);
        int engineExits = 0;
        rig.tunnel.onEngineExit = [&] { ++engineExits; };

        waitForTask(rig.tunnel.stop(false)); // nothing held: still resets and sweeps
        // With no engine held there is no taskkill: powershell resets the proxy, then tasklist and
        // netstat look for leftovers.
        QCOMPARE(toolNames(fixture), (QStringList{QStringLiteral("powershell"), QStringLiteral("tasklist"),
                                                  QStringLiteral("netstat")}));

        waitForTask(rig.start());
        // Remembers how many calls the earlier stop and the start made, so that mid(before, 2)
        // sees just the first two calls of the coming stop.
        const qsizetype before = fixture.toolCalls().size();
        waitForTask(rig.tunnel.stop(false));
        // The proxy is reset before the engine is killed, so the system is not left pointing at a
        // proxy that has already gone.
        QCOMPARE(toolNames(fixture).mid(before, 2),
                 (QStringList{QStringLiteral("powershell"), QStringLiteral("taskkill")}));
        QVERIFY(!rig.tunnel.isRunning());
        QVERIFY(!StandinState::isAlive(fixture.engineStarts()[0].pid));
        // The process has ended, but at the tunnel's own request, so the callback must stay
        // silent.
        QCOMPARE(engineExits, 0);
    }

    void stopSurvivesAFailedProxyReset() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Makes powershell, and with it the proxy reset, end with exit code 1.
        fixture.state().write(QString::fromLatin1(standin::powershellExit), "1");
        Rig rig(fixture);
        waitForTask(rig.start());
        // The empty string means that the task ended without an exception. The failed reset must
        // not stop the engine from being ended, which the next line checks.
        QCOMPARE(failureOf(rig.tunnel.emergencyReset()), QString());
        QVERIFY(!rig.tunnel.isRunning());
    }

    void engineEndingByItselfReachesOnEngineExit() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // The engine has to last until start() has succeeded and then end with no stop() asked
        // for; ending sooner would make it a failed start.
        fixture.setEnv(standin::exitAfterVar, QStringLiteral("600"));
        Rig rig(fixture);
        int engineExits = 0;
        rig.tunnel.onEngineExit = [&] { ++engineExits; };
        waitForTask(rig.start());
        // Waits up to 5 s with the event loop running, so the engine's end can be noticed and
        // reported.
        QTRY_COMPARE_WITH_TIMEOUT(engineExits, 1, 5000);
        QVERIFY(!rig.tunnel.isRunning());
    }
};

QTEST_GUILESS_MAIN(KivTunnelTest)
#include "tst_kiv_tunnel.moc"
