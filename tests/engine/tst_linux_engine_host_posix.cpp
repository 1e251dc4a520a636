#include "support/standin_fixture.h"
#include "support/task_failure.h"
#include "engine/engine_texts.h"
#include "engine/linux_engine_host.h"
#include "engine/port_guard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString engineName = QStringLiteral("sing-box");

// QFile::link() refuses an existing name, so a second call for the same folder returns false. The
// process gets its comm name from the link and not from the target: it is called sing-box although
// standin_engine runs.
bool placeEngine(const QString& dir) {
    return QDir().mkpath(dir) && QFile::link(QStringLiteral(KIV_TEST_BIN_DIR "/standin_engine"),
                                             dir + QLatin1Char('/') + engineName);
}

// The stand-in engine started as "sing-box" from the fixture's program folder; true once it listens.
bool launchEngine(StandinFixture& fixture, QProcess& engine) {
    if (!placeEngine(fixture.programDir()))
        return false;
    engine.setProcessEnvironment(fixture.paths().environment);
    engine.start(fixture.programDir() + QLatin1Char('/') + engineName,
                 {QStringLiteral("run"), QStringLiteral("-c"), fixture.minimalDocument()});
    if (!engine.waitForStarted(5000))
        return false;
    // A started process need not listen yet, so the port is polled every 20 ms, at most 250 times.
    // Comparing the pid keeps another listener on the port from counting as success. On false the
    // caller's QProcess still owns the engine and kills it when destroyed.
    for (int waited = 0; waited < 5000; waited += 20) {
        for (const ProcProcess& listener : ProcTable().listenersOnPort(PortGuard::mixedPort))
            if (listener.pid == engine.processId())
                return true;
        QThread::msleep(20);
    }
    return false;
}

// The kernel cuts comm to 15 characters and ends it with a newline, so the name is read back and
// trimmed rather than taken from the executable's file name.
QString ownName() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

} // namespace

class LinuxEngineHostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Folders of the installation ("prog" beside the client, "support" its data folder, "path" on the
    // PATH) that hold an engine, and the one it is taken from.
    void searchesInOrder_data() {
        QTest::addColumn<QStringList>("holding");
        QTest::addColumn<QString>("takenFrom");
        const QString prog = QStringLiteral("prog");
        const QString support = QStringLiteral("support");
        const QString path = QStringLiteral("path");
        // In the rows with several folders the expected one comes last, so a search that took the
        // first link created would fail.
        QTest::newRow("beside the client first") << QStringList{path, support, prog} << prog;
        QTest::newRow("then the data folder") << QStringList{path, support} << support;
        QTest::newRow("then the PATH") << QStringList{path} << path;
        QTest::newRow("nowhere") << QStringList() << QString();
    }
    void searchesInOrder() {
        QFETCH(QStringList, holding);
        QFETCH(QString, takenFrom);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        const QString root = QFileInfo(fixture.programDir()).absolutePath() + QLatin1Char('/');
        for (const QString& folder : holding)
            QVERIFY(placeEngine(root + folder));
        LinuxEngineHost host(fixture.paths(), 100ms);
        if (takenFrom.isEmpty()) {
            QCOMPARE(failureOf(host.findEngine()),
                     QStringLiteral("Bad state: ") + texts::engine::engineMissingOnLinux);
        } else {
            QCOMPARE(waitForTask(host.findEngine()), root + takenFrom + QLatin1Char('/') + engineName);
        }
    }

    void endsAnEngineHoldingThePort() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        QProcess engine;
        QVERIFY(launchEngine(fixture, engine));
        LinuxEngineHost host(fixture.paths(), 1s);
        // Shows that the host sees the engine; otherwise the guard could succeed merely by finding
        // nothing.
        QVERIFY(waitForTask(host.anyEngineRunning()));
        QCOMPARE(failureOf(PortGuard::ensureMixedPortFree(host, {20ms})), QString());
        // Its end may have been collected while the ending was awaited.
        QVERIFY(engine.state() == QProcess::NotRunning || engine.waitForFinished(5000));
        QVERIFY(ProcTable().listenersOnPort(PortGuard::mixedPort).isEmpty());
        QVERIFY(fixture.toolCalls().isEmpty());
    }

    void refusesAForeignListener() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost, PortGuard::mixedPort));
        LinuxEngineHost host(fixture.paths(), 1s);
        QCOMPARE(failureOf(PortGuard::ensureMixedPortFree(host, {20ms})),
                 QStringLiteral("Bad state: ") +
                     texts::engine::portTaken(PortGuard::mixedPort, ownName(),
                                              QCoreApplication::applicationPid()));
        // Reaching this line with the socket still open shows that the guard refused without
        // ending the process it named, here the test itself.
        QVERIFY(foreign.isListening());
        QVERIFY(fixture.toolCalls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(LinuxEngineHostTest)
#include "tst_linux_engine_host_posix.moc"
