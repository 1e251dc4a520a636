/*
 * Checks the session time shown on screen: sessionLabel() as a pure function of a start and a
 * current time, and SessionClock, which keeps the start and calls back on a timer. The clock tests
 * run in real time, with short waits, so they compare tick counts by lower bounds where the timer
 * is involved.
 */
#include "ui/session_clock.h"

#include <QTest>

class SessionClockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void label_data() {
        QTest::addColumn<bool>("started");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no start") << false << qint64(0) << QString();
        QTest::newRow("0 s") << true << qint64(0) << QStringLiteral("00:00");
        QTest::newRow("59.999 s is 59 s") << true << qint64(59999) << QStringLiteral("00:59");
        QTest::newRow("425 s") << true << qint64(425000) << QStringLiteral("07:05");
        QTest::newRow("3599 s") << true << qint64(3599000) << QStringLiteral("59:59");
        QTest::newRow("3600 s") << true << qint64(3600000) << QStringLiteral("1:00:00");
        QTest::newRow("3723 s") << true << qint64(3723000) << QStringLiteral("1:02:03");
        // The cap is 999,999 s: 277 h, 46 min and 39 s.
        QTest::newRow("1,000,000 s is capped") << true << qint64(1000000000) << QStringLiteral("277:46:39");
        QTest::newRow("start in the future") << true << qint64(-5000) << QStringLiteral("00:00");
    }
    void label() {
        QFETCH(bool, started);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        const std::optional<QDateTime> start =
            started ? std::optional<QDateTime>(now.addMSecs(-elapsedMs)) : std::nullopt;
        QCOMPARE(sessionLabel(start, now), expected);
    }

    void keepStartKeepsTheFirstStartOnly() {
        SessionClock clock(std::chrono::milliseconds(1000), [] {});
        clock.markConnected(true); // nothing to keep yet
        QVERIFY(clock.start());
        const QDateTime first = *clock.start();
        // Lets the time move on, so a start that was wrongly replaced would differ from the first.
        QTest::qWait(5);
        clock.markConnected(true);
        QCOMPARE(*clock.start(), first);
        // With false a new start is taken even though one is held.
        clock.markConnected(false);
        QVERIFY(*clock.start() > first);
        clock.clear();
        QVERIFY(!clock.start());
        QCOMPARE(clock.label(), QString());
    }

    // While hidden the clock does not tick, connected before or after hiding; shown again it ticks at
    // once, and only with a session to show.
    void ticksOnlyWhileShown() {
        int ticks = 0;
        SessionClock clock(std::chrono::milliseconds(10), [&ticks] { ++ticks; });
        clock.setShown(false);
        clock.setShown(true);
        QCOMPARE(ticks, 0);

        clock.markConnected(false);
        QTRY_VERIFY(ticks >= 2);
        clock.setShown(false);
        int hiddenAt = ticks;
        // Six intervals of 10 ms, long enough for a timer still running to show itself.
        QTest::qWait(60);
        QCOMPARE(ticks, hiddenAt);
        clock.markConnected(true);
        QTest::qWait(60);
        QCOMPARE(ticks, hiddenAt);

        clock.setShown(true);
        // The tick comes from within setShown() itself, before any event is processed, hence the
        // exact count.
        QCOMPARE(ticks, hiddenAt + 1);
        QTRY_VERIFY(ticks >= hiddenAt + 3);
    }
};

QTEST_GUILESS_MAIN(SessionClockTest)
#include "tst_session_clock.moc"
