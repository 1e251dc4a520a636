/*
 * Checks the text rateLabel() makes of a speed in bytes per second: the unit, the rounding and the
 * decimal comma, with rows placed around the points where the form changes.
 */
#include "ui/rate_label.h"

#include <QtTest>

#include <limits>

class RateLabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsRoundsAndSwitchesUnits_data() {
        QTest::addColumn<double>("bytesPerSecond");
        QTest::addColumn<QString>("shown");
        const double kilo = 1024;
        const double mega = kilo * kilo;
        QTest::newRow("nothing") << 0.0 << "0 Б/с";
        QTest::newRow("bytes, rounded") << 511.6 << "512 Б/с";
        QTest::newRow("last whole bytes") << 999.4 << "999 Б/с";
        // The unit is chosen by the rounded number: 999.6 would read 1000, so it moves up, and
        // 999.6 / 1024 = 0.98 shows as 1,0.
        QTest::newRow("bytes that would show 1000") << 999.6 << "1,0 КБ/с";
        QTest::newRow("kilobytes with a comma") << 1.5 * kilo << "1,5 КБ/с";
        QTest::newRow("tenths rounded") << 12.34 * kilo << "12,3 КБ/с";
        // With a decimal this would read 100,0, so the whole form already applies.
        QTest::newRow("just under 100 rounds to whole") << 99.96 * kilo << "100 КБ/с";
        QTest::newRow("whole from 100") << 120.4 * kilo << "120 КБ/с";
        QTest::newRow("kilobytes that would show 1000") << 999.6 * kilo << "1,0 МБ/с";
        QTest::newRow("megabytes") << 2.5 * mega << "2,5 МБ/с";
        QTest::newRow("gigabytes") << 1.25 * kilo * mega << "1,3 ГБ/с";
        QTest::newRow("beyond the last unit stays in it") << 2000 * kilo * mega << "2000 ГБ/с";
        QTest::newRow("negative") << -5.0 << "0 Б/с";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0 Б/с";
    }
    void formatsRoundsAndSwitchesUnits() {
        QFETCH(double, bytesPerSecond);
        QFETCH(QString, shown);
        // The rows use a plain space for legibility; the label itself has a no-break space there.
        QCOMPARE(rateLabel(bytesPerSecond), shown.replace(QLatin1Char(' '), QChar(0x00A0)));
    }
};

QTEST_GUILESS_MAIN(RateLabelTest)
#include "tst_rate_label.moc"
