/*
 * Starts real shell children and checks how endProcessBySignals ends them: one exits by itself on
 * TERM, the other ignores TERM and has to be killed after 300 ms. Exit status and output together
 * show which way it went.
 */
#include "core/wait_for.h"
#include "platform/process_ending.h"

#include <QProcess>
#include <QtTest>

using namespace std::chrono_literals;

class ProcessEndingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void termFirstThenKillAfterTheBound_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QProcess::ExitStatus>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("ends on TERM") << QStringLiteral("trap 'echo term; exit 0' TERM")
                                      << QProcess::NormalExit << QByteArray("ready\nterm\n");
        // An empty trap makes the shell ignore TERM. QProcess reports an end by a signal as
        // CrashExit.
        QTest::newRow("ignores TERM, killed")
            << QStringLiteral("trap '' TERM") << QProcess::CrashExit << QByteArray("ready\n");
    }

    void termFirstThenKillAfterTheBound() {
        QFETCH(QString, script);
        QFETCH(QProcess::ExitStatus, status);
        QFETCH(QByteArray, output);
        QProcess child;
        // The script prints "ready" only after the trap is set, and the test waits for that, so
        // TERM cannot arrive too early. The sleeps are short because a shell runs its trap only
        // once the current command has ended.
        child.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), script + QStringLiteral("; echo ready; while :; do sleep 0.05; done")});
        QVERIFY(child.waitForStarted(5000));
        QVERIFY(child.waitForReadyRead(5000));
        waitForTask(endProcessBySignals(child.processId(), 300ms));
        // Its end may have been collected while the ending was awaited.
        QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), status);
        QCOMPARE(child.readAllStandardOutput(), output);
    }
};

QTEST_GUILESS_MAIN(ProcessEndingTest)
#include "tst_process_ending_posix.moc"
