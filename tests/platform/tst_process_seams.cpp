/*
 * Runs real programs and sockets through the platform layer: ProcessToolRunner for a tool that
 * runs to its end, EngineProcess for a child that is watched while it lives, tcpConnects for a
 * port, and windowsToolPath for where tools are looked up. The asynchronous calls give tasks,
 * which waitForTask drives to their end, and a ToolFailure inside a task comes out of that wait.
 * The test class has no fields, so no test depends on what another left behind.
 */
#include "core/wait_for.h"
#include "platform/engine_process.h"
#include "platform/tcp_probe.h"
#include "platform/tool_runner.h"
#include "support/task_failure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
QProcessEnvironment shellEnvironment() {
    // Starts out empty, so the children see PATH and nothing else from the environment of the test
    // run.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    return environment;
}

bool processAlive(qint64 pid) {
    // The directory also exists for a process that has ended but was not yet collected, so false
    // means that it is gone completely.
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}
} // namespace

class ProcessSeamsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toolRunCollectsOutputAndExitCode() {
        ProcessToolRunner runner(shellEnvironment());
        // A non-zero exit code is a result and not a failure: the run returns normally with 3 and
        // keeps the two streams apart.
        const QStringList arguments{QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")};
        const ToolResult result = waitForTask(runner.run(QStringLiteral("/bin/sh"), arguments, 10s));
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.standardOutput, QStringLiteral("out\n"));
        QCOMPARE(result.standardError, QStringLiteral("err\n"));
    }

    void toolThatCannotStartFailsAtOnce_data() {
        QTest::addColumn<QString>("program");
        // The rows differ in what is wrong: a bare name that is not found, a path that does not
        // exist, and a file that exists but may not be executed.
        QTest::newRow("no such system tool") << QStringLiteral("kiv-no-such-tool");
        QTest::newRow("missing path") << QStringLiteral("/nonexistent/kiv-tool");
        QTest::newRow("not executable") << QStringLiteral("/etc/hostname");
    }
    void toolThatCannotStartFailsAtOnce() {
        QFETCH(QString, program);
        ProcessToolRunner runner(shellEnvironment());
        QElapsedTimer elapsed;
        elapsed.start();
        // The limit of 60 s is far above the 5 s allowed below, so the failure has to come from
        // the start itself and not from the limit running out.
        QVERIFY_THROWS_EXCEPTION(ToolFailure, waitForTask(runner.run(program, {}, 60s)));
        QVERIFY2(elapsed.elapsed() < 5000, "a program that cannot start must not wait for a time-out");
    }

    void windowsToolsLieInTheSystemFolder_data() {
        QTest::addColumn<QString>("systemRoot");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("path");
        QTest::newRow("netstat") << "D:\\Win"
                                 << "netstat"
                                 << "D:\\Win/System32/netstat.exe";
        // PowerShell has a folder of its own below System32, unlike the other tools here.
        QTest::newRow("powershell") << "D:\\Win"
                                    << "powershell"
                                    << "D:\\Win/System32/WindowsPowerShell/v1.0/powershell.exe";
        // Without the variable the path falls back to C:\Windows.
        QTest::newRow("no SystemRoot") << QString() << "taskkill"
                                       << "C:\\Windows/System32/taskkill.exe";
    }
    void windowsToolsLieInTheSystemFolder() {
        QFETCH(QString, systemRoot);
        QFETCH(QString, tool);
        QFETCH(QString, path);
        QProcessEnvironment environment;
        // An empty column means that the variable is missing, not that it is set to an empty text.
        if (!systemRoot.isEmpty())
            environment.insert(QStringLiteral("SystemRoot"), systemRoot);
        QCOMPARE(windowsToolPath(tool, environment), path);
    }

    // A program of a tool's name on the PATH could be anyone's: it is never run.
    void aToolOfTheSameNameOnThePathIsNotRun() {
        QTemporaryDir dir;
        const QString impostor = dir.filePath(QStringLiteral("netstat"));
        QFile script(impostor);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // In the script $0 is its own path, so running it would leave a file netstat.ran beside it
        // as evidence.
        script.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        script.close();
        // The script must be executable, or it would fail to start for that reason and the test
        // would prove nothing about the lookup.
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), dir.path());
        // This folder is never created, so no tool can be found there either and the run has to
        // fail.
        environment.insert(QStringLiteral("SystemRoot"), dir.filePath(QStringLiteral("windows")));
        ProcessToolRunner runner(environment);
        QVERIFY_THROWS_EXCEPTION(ToolFailure, waitForTask(runner.run(QStringLiteral("netstat"), {}, 10s)));
        QVERIFY(!QFile::exists(impostor + QStringLiteral(".ran")));
    }

    void toolPastItsLimitIsKilledAndFails() {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ProcessToolRunner runner(shellEnvironment());
        // The shell writes its own pid and then becomes sleep through exec, which keeps the pid.
        // The number in the file is therefore that of the process the runner has to kill.
        const QStringList arguments{QStringLiteral("-c"),
                                    QStringLiteral("echo $$ > '%1'; exec sleep 30").arg(pidFile)};
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY_THROWS_EXCEPTION(ToolFailure,
                                 waitForTask(runner.run(QStringLiteral("/bin/sh"), arguments, 300ms)));
        QVERIFY(elapsed.elapsed() < 5000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Failing at the limit is not enough; the child must be gone by the time the failure is
        // reported.
        QVERIFY(!processAlive(file.readAll().trimmed().toLongLong()));
    }

    void engineProcessReportsOutputWorkingDirAndExit() {
        QTemporaryDir dir;
        EngineProcess process;
        QString output;
        int exits = 0;
        // Connected before the start so that no early output is missed, and appended because the
        // text arrives in pieces.
        connect(&process, &EngineProcess::output, this, [&](const QString& text) { output += text; });
        connect(&process, &EngineProcess::exited, this, [&] { ++exits; });
        // The two bytes of one Cyrillic letter arrive in separate reads.
        const QStringList arguments{QStringLiteral("-c"),
                                    QStringLiteral("pwd; printf '\\320'; sleep 0.1; printf '\\264\\n' >&1; "
                                                   "echo bad >&2")};
        waitForTask(process.start(QStringLiteral("/bin/sh"), arguments, dir.path(), shellEnvironment()));
        QVERIFY(process.pid() > 0);
        QVERIFY(waitForTask(process.waitForExit(5s)));
        // The signal must come exactly once, although the process is also being waited for.
        QCOMPARE(exits, 1);
        // Standard error comes through the same signal as standard output, and the first line
        // shows the working directory given to start.
        QCOMPARE(output, dir.path() + QStringLiteral("\nд\nbad\n"));
    }

    void engineProcessKillEndsIt() {
        EngineProcess process;
        const QStringList arguments{QStringLiteral("30")};
        waitForTask(
            process.start(QStringLiteral("/bin/sleep"), arguments, QDir::tempPath(), shellEnvironment()));
        // The wait gives false when its time runs out and leaves the process running, so it can
        // still be killed and waited for again.
        QVERIFY(!waitForTask(process.waitForExit(100ms)));
        process.kill();
        QVERIFY(waitForTask(process.waitForExit(5s)));
        QVERIFY(process.hasExited());
    }

    void engineProcessThatCannotStartFailsAtOnce() {
        EngineProcess process;
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY_THROWS_EXCEPTION(ToolFailure,
                                 waitForTask(process.start(QStringLiteral("/nonexistent/sing-box.exe"), {},
                                                           QDir::tempPath(), shellEnvironment())));
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void tcpProbeSeesListenerAndRefusal() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Read while the server listens, because serverPort gives 0 once it is closed.
        const quint16 port = server.serverPort();
        // The system completes the connection from the listen queue, so the server need not accept
        // it.
        QVERIFY(waitForTask(tcpConnects(QStringLiteral("127.0.0.1"), port)));
        server.close();
        QVERIFY(!waitForTask(tcpConnects(QStringLiteral("127.0.0.1"), port)));
    }
};

QTEST_GUILESS_MAIN(ProcessSeamsTest)
#include "tst_process_seams.moc"
