#include "core/wait_for.h"
#include "platform/file_logging.h"
#include "platform/log_file.h"
#include "platform/log_mask.h"
#include "support/standin_env.h"
#include "support/standin_road.h"
#include "ui/start_prefs.h"

#include <QFileInfo>
#include <QTest>

namespace {

const QString typedKey = QStringLiteral("hr4v-9tzq"); // the sample profile's key, as a user might type it
const QString storedKey = QStringLiteral("HR4V9TZQ");
const QString unknownKey = QStringLiteral("7K3M8P2X"); // a key the service has no answer for

} // namespace

// The log file of a whole run over the real parts: it tells what happened, and it never holds the key, a
// server credential or the engine's control secret, not even where the engine prints them itself.
class HomeLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLogTellsTheRunAndKeepsItsSecrets() {
        QTemporaryDir logDir;
        const QString path = logDir.filePath(QStringLiteral("logs/kiv.log"));
        QStringList secrets = QStringList{typedKey, storedKey, unknownKey} + RoadRig::sampleCredentials();
        qint64 firstRunEnd = 0;
        {
            LogFile file(path, logMask());
            const FileLogging logging(file);
            {
                RoadRig::Options options;
                options.storedKey.clear();
                RoadRig road(options);
                QVERIFY(road.fixture.isValid());
                ScriptedAnswer unknown;
                unknown.status = 404;
                unknown.body = QStringLiteral("{\"message\":\"no key %1\"}").arg(unknownKey).toUtf8();
                road.service.script(QStringLiteral("/api/key-info"), unknown);
                HomePageState& home = *road.home;
                home.attach();
                QTRY_VERIFY(!home.booting());
                waitForTask(home.login(typedKey));
                QVERIFY(home.hasProfile());

                home.pressPower();
                QTRY_COMPARE_WITH_TIMEOUT(home.state(), VpnUiState::Connected, 15000);
                secrets << road.controlSecret();
                home.pressPower();
                QTRY_COMPARE_WITH_TIMEOUT(home.state(), VpnUiState::Idle, 15000);

                // The service answers the unknown key's look-up with 404.
                waitForTask(home.openLink(QUrl(QStringLiteral("kiv://add?code=") + unknownKey)));
                QCOMPARE(home.state(), VpnUiState::Idle);
            }
            file.flush();
            firstRunEnd = QFileInfo(path).size();
            {
                // Every engine prints the credentials it was given and soon ends by itself.
                RoadRig::Options options;
                const QStringList printed = RoadRig::sampleCredentials();
                options.environment.insert(QString::fromLatin1(standin::stdoutVar),
                                           QStringLiteral("WARN outbound %1 pbk %2 sid %3 key %4\n")
                                               .arg(printed[0], printed[1], printed[2], storedKey));
                options.environment.insert(QString::fromLatin1(standin::exitAfterVar),
                                           QStringLiteral("2500"));
                RoadRig road(options);
                // Not brought back, so the run ends on the engine's own ending and its output.
                road.prefs.setBool(startPrefs::recoverConnection, false);
                HomePageState& home = *road.home;
                home.attach();
                QTRY_VERIFY(!home.booting());
                home.pressPower();
                QTRY_COMPARE_WITH_TIMEOUT(home.state(), VpnUiState::Failed, 30000);
                secrets << road.controlSecret();
            }
        }
        secrets.removeAll(QString());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString log = QString::fromUtf8(bytes);
        const QStringList expected{
            QStringLiteral(" info kiv.service: POST /api/profile answered HTTP 200"),
            QStringLiteral(" info kiv.ui: profile adopted: 4 servers"),
            QStringLiteral(" info kiv.engine: tunnel up"),
            QStringLiteral(" info kiv.ui: connected through server de-fra-1"),
            QStringLiteral(" info kiv.ui: disconnected"),
            QStringLiteral(" info kiv.ui: link received: kiv holds a key"),
            QStringLiteral(" info kiv.service: POST /api/key-info answered HTTP 404"),
            QStringLiteral(" warning kiv.ui: link key: lookup failed (service)"),
            QStringLiteral(" warning kiv.engine: engine output: WARN outbound *** pbk *** sid *** key ***"),
        };
        QStringList faults;
        for (const QString& line : expected)
            if (!log.contains(line))
                faults << QStringLiteral("missing \"%1\"").arg(line);
        for (const QString& secret : secrets)
            if (log.contains(secret, Qt::CaseInsensitive))
                faults << QStringLiteral("\"%1\" is in the log").arg(secret);
        // The client's own stop is no ending by itself.
        if (QString::fromUtf8(bytes.left(firstRunEnd)).contains(QLatin1String("ended by itself")))
            faults << QStringLiteral("the first run's disconnect shows as an engine ending by itself");
        if (!faults.isEmpty())
            for (const QString& line : log.split(QLatin1Char('\n')))
                qInfo().noquote() << "log:" << line;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    }
};

QTEST_GUILESS_MAIN(HomeLogTest)
#include "tst_home_log.moc"
