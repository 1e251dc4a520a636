#include "core/wait_for.h"
#include "support/standin_env.h"
#include "support/standin_fixture.h"
#include "support/task_failure.h"
#include "engine/system_proxy.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Lists the folder afresh on each call, so it must be called after the run. The pattern has to
// follow the prefix disable() gives its files: with another prefix the list would be empty even if
// a script had been left.
QStringList leftoverScripts(const StandinFixture& fixture) {
    return QDir(fixture.tempDir()).entryList({QStringLiteral("kiv_sysproxy_*")}, QDir::Files);
}

// Reads the copy kept in the fixture's state, because the script itself is deleted by the time a
// test can look. Runs count from 1, so the second reset is 2.ps1.
QString recordedScript(const StandinFixture& fixture, int run) {
    return QString::fromUtf8(fixture.state().read(
        QStringLiteral("%1/%2.ps1").arg(QLatin1String(standin::powershellScripts)).arg(run)));
}
} // namespace

class SystemProxyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resetRunsItsScriptOnceAndDeletesIt_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("standardOutput");
        QTest::addColumn<QString>("standardError");
        QTest::addColumn<QString>("failure");
        QTest::newRow("success") << 0 << QString() << QString() << QString();
        // With nothing on stderr the reason comes from stdout, trimmed at both ends: the spaces
        // and the line break around "Registry access denied." are gone from the message.
        QTest::newRow("exit 1, empty stderr")
            << 1 << QStringLiteral("  Registry access denied.  \r\n") << QString()
            << QStringLiteral("Bad state: proxy win: Registry access denied.");
        // Both streams have text here; stderr wins and "progress" does not appear in the message.
        QTest::newRow("exit 1, stderr preferred")
            << 1 << QStringLiteral("progress") << QStringLiteral(" Add-Type failed \n")
            << QStringLiteral("Bad state: proxy win: Add-Type failed");
        // Stderr is not empty but holds only white space, which must count as empty. Otherwise the
        // message would end after "proxy win: " with no reason.
        QTest::newRow("exit 1, blank stderr") << 1 << QStringLiteral("out\n") << QStringLiteral(" \n ")
                                              << QStringLiteral("Bad state: proxy win: out");
    }
    void resetRunsItsScriptOnceAndDeletesIt() {
        QFETCH(int, exitCode);
        QFETCH(QString, standardOutput);
        QFETCH(QString, standardError);
        QFETCH(QString, failure);
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        fixture.state().write(QString::fromLatin1(standin::powershellExit), QByteArray::number(exitCode));
        fixture.state().write(QString::fromLatin1(standin::powershellStdout), standardOutput.toUtf8());
        fixture.state().write(QString::fromLatin1(standin::powershellStderr), standardError.toUtf8());
        ProcessToolRunner tools(fixture.paths().environment);

        // failureOf gives an empty string when nothing failed, which is what the "success" row
        // expects.
        QCOMPARE(failureOf(SystemProxyWindows::disable(tools, fixture.paths(), 10s)), failure);

        const QList<QStringList> runs = fixture.toolCalls();
        QCOMPARE(runs.size(), 1);
        // A recorded call starts with the tool's name, so its arguments begin at index 1 and the
        // script path after -File is at index 5.
        QCOMPARE(runs[0].mid(0, 5), (QStringList{QStringLiteral("powershell"), QStringLiteral("-NoProfile"),
                                                 QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                                                 QStringLiteral("-File")}));
        // The folder is escaped because a path may hold characters that mean something in a
        // pattern, such as a dot. The name needs exactly 16 letters or digits between the prefix
        // and the extension.
        const QRegularExpression unique(QStringLiteral("^%1/kiv_sysproxy_[A-Za-z0-9]{16}\\.ps1$")
                                            .arg(QRegularExpression::escape(fixture.tempDir())));
        QVERIFY2(unique.match(runs[0].value(5)).hasMatch(), qPrintable(runs[0].value(5)));
        QCOMPARE(recordedScript(fixture, 1), SystemProxyWindows::resetScript()); // the file was there, whole
        QVERIFY(leftoverScripts(fixture).isEmpty());
    }

    void scriptSwitchesTheProxyOffAndTellsApplications() {
        const QStringList lines = SystemProxyWindows::resetScript().split(QLatin1Char('\n'));
        // This has to be the first line: the setting affects only what runs after it, and makes an
        // error end the script instead of letting it carry on.
        QCOMPARE(lines.value(0), QStringLiteral("$ErrorActionPreference = 'Stop'"));
        const QString registryLine =
            QStringLiteral("Set-ItemProperty -Path "
                           "'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings' -Name "
                           "'ProxyEnable' -Value 0 -Type DWord");
        QCOMPARE(lines.value(1), registryLine);
        // The proxy server and bypass list keep their values: nothing else in the key is written or removed.
        QCOMPARE(SystemProxyWindows::resetScript().count(QStringLiteral("ItemProperty")), 1);
        const QString script = SystemProxyWindows::resetScript();
        const qsizetype typeCheck = script.indexOf(QStringLiteral("if (-not ('KivWinINet' -as [type]))"));
        const qsizetype compile = script.indexOf(QStringLiteral("Add-Type"));
        const qsizetype changed =
            script.indexOf(QStringLiteral("InternetSetOption([IntPtr]::Zero, 39, [IntPtr]::Zero, 0)"));
        const qsizetype refresh =
            script.indexOf(QStringLiteral("InternetSetOption([IntPtr]::Zero, 37, [IntPtr]::Zero, 0)"));
        // indexOf gives -1 for missing text. As typeCheck must be above 0 and each later position
        // greater than the one before, this one check proves both that all four are present and
        // that they come in this order.
        QVERIFY(typeCheck > 0 && typeCheck < compile && compile < changed && changed < refresh);
        QVERIFY(script.contains(QStringLiteral("[DllImport(\"wininet.dll\", SetLastError = true)]")));
    }

    void twoResetsInARowBothSucceed() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        ProcessToolRunner tools(fixture.paths().environment);
        QCOMPARE(failureOf(SystemProxyWindows::disable(tools, fixture.paths(), 10s)), QString());
        QCOMPARE(failureOf(SystemProxyWindows::disable(tools, fixture.paths(), 10s)), QString());
        // Both resets share one fixture and one runner, so the second meets whatever the first
        // left behind. Their script paths must differ, and the second script must be as complete
        // as the first.
        const QList<QStringList> runs = fixture.toolCalls(QStringLiteral("powershell"));
        QCOMPARE(runs.size(), 2);
        QVERIFY(runs[0].value(5) != runs[1].value(5));
        QCOMPARE(recordedScript(fixture, 2), SystemProxyWindows::resetScript());
        QVERIFY(leftoverScripts(fixture).isEmpty());
    }

    void powershellMissingFailsAndLeavesNoFile() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        // Taken away before the runner is made and used, so the launch itself fails. The wording
        // of the failure is left open, but no script may remain, even though no process ever ran
        // it.
        fixture.removeTool(QStringLiteral("powershell"));
        ProcessToolRunner tools(fixture.paths().environment);
        QVERIFY(!failureOf(SystemProxyWindows::disable(tools, fixture.paths(), 10s)).isEmpty());
        QVERIFY(leftoverScripts(fixture).isEmpty());
    }
};

QTEST_GUILESS_MAIN(SystemProxyTest)
#include "tst_system_proxy.moc"
