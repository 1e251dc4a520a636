#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/standin_road.h"
#include "support/standin_state.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

// A user pressing "Отключить", "Сбросить VPN" or "Выйти" must never wait for ever, whatever the Windows
// tools do: each hangs here in turn (and all at once), and each operation must still end, with the
// engine gone. Disconnect and reset take as long as the tools' limits, shortened here; exit has limits of
// its own, so it runs with the product's tool limits.

namespace {

HomePartsTiming shortToolLimits() {
    HomePartsTiming timing = RoadRig::fastTiming();
    ToolLimits& tools = timing.engine.tools;
    tools.netstat = tools.tasklist = tools.taskkill = tools.where = tools.powershell = 300ms;
    return timing;
}

const QStringList everyTool{QStringLiteral("netstat"), QStringLiteral("tasklist"), QStringLiteral("taskkill"),
                            QStringLiteral("powershell"), QStringLiteral("where")};

} // namespace

class HomeHangingToolsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyOperationEndsAndTheEngineIsGone_data() {
        QTest::addColumn<QStringList>("hanging");
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"disconnect", "reset", "exit"}) {
            for (const QString& tool : {QStringLiteral("powershell"), QStringLiteral("tasklist"),
                                        QStringLiteral("netstat"), QStringLiteral("taskkill")})
                QTest::addRow("%s, %s hangs", operation, qPrintable(tool)) << QStringList{tool} << operation;
            QTest::addRow("%s, every tool hangs", operation) << everyTool << operation;
        }
    }
    void everyOperationEndsAndTheEngineIsGone() {
        QFETCH(QStringList, hanging);
        QFETCH(QString, operation);
        RoadRig::Options options;
        if (operation != QLatin1String("exit"))
            options.timing = shortToolLimits();
        RoadRig road(options);
        QVERIFY(road.fixture.isValid());
        HomePageState& home = *road.home;
        const qint64 engine = road.connect();
        QVERIFY(engine > 0);

        for (const QString& tool : hanging)
            road.fixture.hangTool(tool);
        int quits = 0;
        road.whenQuit = [&] { ++quits; };
        QElapsedTimer elapsed;
        elapsed.start();
        if (operation == QLatin1String("exit")) {
            spawn(home.exitApp());
            QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 15000);
        } else {
            if (operation == QLatin1String("disconnect"))
                home.pressPower();
            else
                home.resetFromBanner();
            QTRY_VERIFY_WITH_TIMEOUT(home.state() != VpnUiState::Connecting, 15000);
            QVERIFY(!home.connection().disconnecting() && !home.resettingVpn());
        }
        const qint64 took = elapsed.elapsed();
        qInfo().noquote() << QStringLiteral("%1 with %2 hanging ended after %3 ms, as %4: %5")
                                 .arg(operation, hanging.join(QLatin1Char(',')))
                                 .arg(took)
                                 .arg(vpnUiStateName(home.state()), home.detail());
        QVERIFY(!home.connection().tunnelRunning());
        QTRY_VERIFY(!StandinState::isAlive(engine));
    }
};

QTEST_GUILESS_MAIN(HomeHangingToolsTest)
#include "tst_home_hanging_tools.moc"
