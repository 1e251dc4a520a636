#include "core/wait_for.h"
#include "support/standin_env.h"
#include "support/standin_road.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

const QString storedKey = QStringLiteral("HR4V9TZQ"); // the sample profile's key

} // namespace

// The report for support over the real parts: it tells the versions, the connection, the engine's output
// and the log, and no secret reaches it by any of them, in whatever letter case or form it is written.
class HomeDiagnosticsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theReportTellsTheRunAndKeepsItsSecrets() {
        const QStringList credentials = RoadRig::sampleCredentials();
        const QStringList keyForms{storedKey, storedKey.toLower(), QStringLiteral("hr4v-9tzq")};
        // The engine prints the credentials it was given and the key.
        RoadRig::Options options;
        options.environment.insert(QString::fromLatin1(standin::stdoutVar),
                                   QStringLiteral("WARN outbound %1 pbk %2 sid %3 key %4\n")
                                       .arg(credentials[0], credentials[1], credentials[2].toUpper(), keyForms[2]));
        RoadRig road(options);
        QVERIFY(road.fixture.isValid());
        // A log written before the mask knew them (an older version, say) holds every secret.
        const QString logPath = road.fixture.supportDir() + QStringLiteral("/logs/kiv.log");
        QVERIFY(QDir().mkpath(QFileInfo(logPath).absolutePath()));
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::WriteOnly));
        for (const QString& secret : credentials + keyForms)
            log.write(QStringLiteral("2026-12-16T09:00:00.000Z info kiv.ui: held %1\n").arg(secret).toUtf8());
        log.close();

        QVERIFY(road.connect() != 0);
        const QString secret = road.controlSecret();
        QVERIFY(!secret.isEmpty());
        QVERIFY(log.open(QIODevice::Append));
        log.write(QStringLiteral("2026-12-16T09:00:01.000Z info kiv.engine: api secret %1\n").arg(secret).toUtf8());
        log.close();

        const QString report = waitForTask(road.home->diagnosticsReport());
        QStringList faults;
        for (const QString& expected :
             {QStringLiteral("Версия sing-box: 1.12.4"), QStringLiteral("  Состояние: Подключено"),
              QStringLiteral("  Сервер: ") + road.home->serverTitle(), QStringLiteral("  sing-box: запущен"),
              QStringLiteral("  WARN outbound *** pbk *** sid *** key ***"),
              QStringLiteral("kiv.ui: held ***"), QStringLiteral("kiv.engine: api secret ***")})
            if (!report.contains(expected))
                faults << QStringLiteral("missing \"%1\"").arg(expected);
        for (const QString& hidden : credentials + keyForms + QStringList{secret})
            if (report.contains(hidden, Qt::CaseInsensitive))
                faults << QStringLiteral("\"%1\" is in the report").arg(hidden);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; ")) + QLatin1Char('\n') + report));
    }
};

QTEST_GUILESS_MAIN(HomeDiagnosticsTest)
#include "tst_home_diagnostics.moc"
