/*
 * Checks how the theme controller turns a stored preference and the time of day into a mode. Each
 * test that builds a controller hands it a preference store on the same file, and a clock of its
 * own where the hour matters, so no result hangs on the real time. A stored preference has to be
 * written before load(), which reads it. The tests then compare the mode, the signals sent and,
 * for a new choice, what was written to the file.
 */
#include "platform/preference_store.h"
#include "ui/theme/kiv_theme.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The date is fixed, as the tests vary just the time of day.
QDateTime at(int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second));
}
} // namespace

class ThemeControllerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString prefsPath() const { return m_dir.filePath(QStringLiteral("preferences.json")); }

private Q_SLOTS:
    // Runs before each test function and each data row. They share one directory, so a preference
    // left by one would otherwise be loaded by the next.
    void init() { QFile::remove(prefsPath()); }

    void defaultTimingChecksEveryMinute() { QCOMPARE(KivThemeTiming{}.nightCheck, 60s); }

    void automaticModeFollowsTheNightBoundaries_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("mode");
        // Night runs from 22:00 inclusive to 07:00 exclusive, so each boundary is tried one second
        // before and exactly on it. The midnight row covers the point where the hour wraps from 23
        // to 0.
        QTest::newRow("21:59 day") << at(21, 59, 59) << int(KivThemeMode::Light);
        QTest::newRow("22:00 night") << at(22, 0) << int(KivThemeMode::Dark);
        QTest::newRow("06:59 night") << at(6, 59, 59) << int(KivThemeMode::Dark);
        QTest::newRow("07:00 day") << at(7, 0) << int(KivThemeMode::Light);
        QTest::newRow("00:00 night") << at(0, 0) << int(KivThemeMode::Dark);
    }

    void automaticModeFollowsTheNightBoundaries() {
        QFETCH(QDateTime, now);
        QFETCH(int, mode);
        PreferenceStore store(prefsPath());
        store.setText(QStringLiteral("kiv_theme_preference"), QStringLiteral("auto"));
        KivThemeController theme(store, [now] { return now; });
        theme.load();
        QCOMPARE(int(theme.mode()), mode);
    }

    void theMinuteCheckSwitchesAtTheBoundary_data() {
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("evening") << at(21, 59) << at(22, 0) << int(KivThemeMode::Dark);
        QTest::newRow("morning") << at(6, 59) << at(7, 0) << int(KivThemeMode::Light);
    }

    void theMinuteCheckSwitchesAtTheBoundary() {
        QFETCH(QDateTime, before);
        QFETCH(QDateTime, after);
        QFETCH(int, modeAfter);
        PreferenceStore store(prefsPath());
        store.setText(QStringLiteral("kiv_theme_preference"), QStringLiteral("auto"));
        // The clock below reads this variable by reference, so assigning it moves the controller's
        // time. It is declared before the controller and therefore outlives it.
        QDateTime now = before;
        KivThemeController theme(
            store, [&now] { return now; }, KivThemeTiming{20ms});
        theme.load();
        // The mode must still be the other one here; otherwise the wait further down would succeed
        // at once and show no switch.
        QVERIFY(int(theme.mode()) != modeAfter);

        // Attached after load(), so that a signal sent while loading is not counted as the switch
        // at the boundary.
        QSignalSpy changes(&theme, &KivThemeController::modeChanged);
        now = after;
        QTRY_COMPARE(int(theme.mode()), modeAfter);
        QCOMPARE(changes.count(), 1);
    }

    void storedValueSelectsThePreference_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("preference");
        QTest::addColumn<int>("mode");
        QTest::newRow("light") << "light" << int(KivThemePreference::Light) << int(KivThemeMode::Light);
        QTest::newRow("dark") << "dark" << int(KivThemePreference::Dark) << int(KivThemeMode::Dark);
        QTest::newRow("system") << "system" << int(KivThemePreference::System) << int(KivThemeMode::System);
        QTest::newRow("empty") << "" << int(KivThemePreference::System) << int(KivThemeMode::System);
        // Stored values are matched by letter case: "Dark" is not "dark" and falls back to the
        // system preference, as an empty text does.
        QTest::newRow("capitalised") << "Dark" << int(KivThemePreference::System)
                                     << int(KivThemeMode::System);
        QTest::newRow("missing") << QString() << int(KivThemePreference::System) << int(KivThemeMode::System);
    }

    void storedValueSelectsThePreference() {
        QFETCH(QString, stored);
        QFETCH(int, preference);
        QFETCH(int, mode);
        PreferenceStore store(prefsPath());
        // A null text stands for no entry at all and an empty one for an entry without content, so
        // "missing" and "empty" are separate cases.
        if (!stored.isNull())
            store.setText(QStringLiteral("kiv_theme_preference"), stored);
        KivThemeController theme(store, [] { return at(12, 0); });
        theme.load();
        QCOMPARE(int(theme.preference()), preference);
        QCOMPARE(int(theme.mode()), mode);
    }

    void lightToAutomaticByDayStoresTheChoiceAndNotifiesNobody() {
        PreferenceStore store(prefsPath());
        store.setText(QStringLiteral("kiv_theme_preference"), QStringLiteral("light"));
        KivThemeController theme(store, [] { return at(12, 0); });
        theme.load();
        QSignalSpy changes(&theme, &KivThemeController::modeChanged);

        theme.setPreference(KivThemePreference::Automatic);

        // A second store opened on the same file shows that the choice was written out, not just
        // held in the first store's memory.
        QCOMPARE(PreferenceStore(prefsPath()).text(QStringLiteral("kiv_theme_preference")),
                 QStringLiteral("auto"));
        // At noon the automatic choice also gives light, so the mode stays as it was and no signal
        // is due.
        QCOMPARE(theme.mode(), KivThemeMode::Light);
        QCOMPARE(changes.count(), 0);
    }

    void automaticByNightSwitchesAtOnceWhenChosen() {
        PreferenceStore store(prefsPath());
        // Nothing is stored, so load() leaves the system mode, and choosing automatic at 23:30 is
        // a real change to dark.
        KivThemeController theme(store, [] { return at(23, 30); });
        theme.load();
        QSignalSpy changes(&theme, &KivThemeController::modeChanged);
        theme.setPreference(KivThemePreference::Automatic);
        // Compared without running the event loop in between, so the switch must come from
        // setPreference() and not from a later periodic check.
        QCOMPARE(theme.mode(), KivThemeMode::Dark);
        QCOMPARE(changes.count(), 1);
    }
};

QTEST_GUILESS_MAIN(ThemeControllerTest)
#include "tst_theme_controller.moc"
