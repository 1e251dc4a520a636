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
