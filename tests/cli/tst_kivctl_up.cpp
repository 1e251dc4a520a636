#include "support/standin_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <nlohmann/json.hpp>

namespace {

// kivctl with its per-user directories, temporary directory and tools inside the fixture; the engine is
// installed under LOCALAPPDATA, the second place the client searches.
void prepare(StandinFixture& fixture, QProcess& kivctl, bool installEngine) {
    const QString root = QFileInfo(fixture.programDir()).absolutePath();
    QProcessEnvironment environment = fixture.paths().environment;
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/config"));
    environment.insert(QStringLiteral("TMPDIR"), fixture.tempDir());
    environment.insert(QStringLiteral("LOCALAPPDATA"), root + QStringLiteral("/local"));
    if (installEngine) {
        QDir().mkpath(root + QStringLiteral("/local/Programs"));
        QFile::link(fixture.programDir(), root + QStringLiteral("/local/Programs/Kiv"));
    }
    kivctl.setProcessEnvironment(environment);
}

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

} // namespace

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
        while (!out.contains('\n') && kivctl.waitForReadyRead(20000))
            out += kivctl.readAllStandardOutput();
        QCOMPARE(out, QByteArray("up\n"));

        const QFileInfo document(documentPath(fixture));
        QCOMPARE(document.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QFile file(document.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString());
        QCOMPARE(json["experimental"]["clash_api"]["secret"].get<std::string>().size(), std::size_t(32));
        QCOMPARE(fixture.engineStarts().size(), 1);
        const StandinFixture::EngineRun engine = fixture.engineStarts()[0];
        QCOMPARE(engine.arguments,
                 (QStringList{QStringLiteral("run"), QStringLiteral("-c"), document.filePath()}));
        QCOMPARE(QFileInfo(engine.workingDir).canonicalFilePath(),
                 QFileInfo(fixture.programDir()).canonicalFilePath());

        const qsizetype toolRunsWhileUp = fixture.toolCalls().size();
        kivctl.terminate();
        QVERIFY(kivctl.waitForFinished(20000));
        QCOMPARE(kivctl.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kivctl.exitCode(), 0);
        QCOMPARE(kivctl.readAllStandardError(), QByteArray());
        const QList<QStringList> down = fixture.toolCalls().mid(toolRunsWhileUp);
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
        QVERIFY(QDir().mkpath(QFileInfo(document).absolutePath() + QStringLiteral("/logs")));
        QVERIFY(QFile::copy(QStringLiteral(KIV_TEST_DATA_DIR "/singbox-whitelist.json"), document));
        const QStringList secrets{QStringLiteral("6513270e-269e-4d37-b2a7-4de452e6b438"),
                                  QStringLiteral("pgwS0okYXZUO6IE2CRZvaxE9F41sD9OQH_I5oaCV8g8"),
                                  QStringLiteral("c17149d4"), QStringLiteral("s3cr3t")};
        QFile log(QFileInfo(document).absolutePath() + QStringLiteral("/logs/kiv.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(QStringLiteral("2026-12-16T09:00:00.000Z info kiv.ui: held %1 %2\n"
                                 "2026-12-16T09:00:01.000Z warning kiv.engine: engine output: FATAL sid %3 api %4\n")
                      .arg(secrets[0], secrets[1], secrets[2].toUpper(), secrets[3])
                      .toUtf8());
        log.close();

        kivctl.start(QStringLiteral(KIVCTL_PATH), {QStringLiteral("diag")});
        QVERIFY(kivctl.waitForFinished(20000));
        QCOMPARE(kivctl.exitCode(), 0);
        QCOMPARE(kivctl.readAllStandardError(), QByteArray());
        const QString report = QString::fromUtf8(kivctl.readAllStandardOutput());
        for (const QString& expected :
             {QStringLiteral("Версия sing-box: 1.12.4\n"), QStringLiteral("\n  sing-box: не запущен\n"),
              QStringLiteral("Последний вывод sing-box\n  FATAL sid *** api ***\n"),
              QStringLiteral("kiv.ui: held *** ***\n")})
            QVERIFY2(report.contains(expected), qPrintable(report));
        for (const QString& secret : secrets)
            QVERIFY2(!report.contains(secret, Qt::CaseInsensitive), qPrintable(report));
    }

    void failedStartExitsWithTheFailure() {
        StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
        QVERIFY(fixture.isValid());
        QProcess kivctl;
        prepare(fixture, kivctl, false);
        kivctl.start(QStringLiteral(KIVCTL_PATH), upArguments);
        QVERIFY(kivctl.waitForFinished(20000));
        QCOMPARE(kivctl.exitCode(), 1);
        QCOMPARE(kivctl.readAllStandardOutput(), QByteArray());
        QCOMPARE(
            QString::fromUtf8(kivctl.readAllStandardError()),
            QStringLiteral(
                "Bad state: sing-box.exe не найден рядом с Kiv.\nПереустанови клиент с GitHub Releases.\n"));
    }
};

QTEST_GUILESS_MAIN(KivctlUpTest)
#include "tst_kivctl_up.moc"
