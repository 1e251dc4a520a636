/*
 * Checks that the home page notifies only the properties that really changed, so a clock tick or a
 * new reading does not refresh unrelated parts of the page. The first test inspects the
 * meta-object; the others bring the page to a settled state, put a spy on the properties, cause
 * one kind of change and compare the counts. The spies have to come after the set-up, or its own
 * changes would be counted too.
 */
#include "ui/home_page_state.h"
#include "support/home_rig.h"
#include "support/property_spies.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

namespace {
const QString connectedView = QStringLiteral("connected|Подключено|Сервер 1");
} // namespace

class HomeNotificationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachPropertyHasItsOwnSignal() {
        HomeRig rig;
        const QMetaObject* meta = rig.home->metaObject();
        QSet<int> signalsSeen;
        // Starts at propertyOffset(), which leaves out the properties inherited from the base
        // class.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Properties without a notify signal have nothing to share.
            if (!property.hasNotifySignal())
                continue;
            QVERIFY2(!signalsSeen.contains(property.notifySignalIndex()), property.name());
            signalsSeen.insert(property.notifySignalIndex());
        }
        // Has to be adjusted whenever a property with a notify signal is added or removed.
        QCOMPARE(signalsSeen.size(), 22);
    }

    // The clock ticks many times a second here; its label changes once a second.
    void clockTicksWhileConnectedNotifyOnlyTheClock() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        // Made before power is pressed, so the clock's first appearance cannot be missed.
        QSignalSpy clockShown(rig.home.get(), &HomePageState::sessionShownChanged);
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), connectedView);
        // The clock shows from its first tick on; the ticks after that change its label alone.
        QTRY_COMPARE(clockShown.count(), 1);
        const auto spies = spyOnEveryProperty(*rig.home);
        QElapsedTimer watched;
        watched.start();
        QTest::qWait(1500);
        // Integer division: 1500 ms gives 1, so one or two label changes pass. Two are possible
        // because the watch can begin in mid-second: from 0.9 s to 2.4 s the label changes at 1 s
        // and at 2 s.
        const qint64 wholeSeconds = watched.elapsed() / 1000;
        for (const auto& [name, spy] : spies)
            if (name != QLatin1String("sessionLabel"))
                QVERIFY2(spy->isEmpty(), qPrintable(name));
        const qsizetype labelChanges = spies.at(QStringLiteral("sessionLabel"))->count();
        QVERIFY2(labelChanges >= 1 && labelChanges <= wholeSeconds + 1,
                 qPrintable(QString::number(labelChanges)));
    }

    // The engine's readings change the rates alone (the clock may tick meanwhile); the same reading again
    // changes nothing.
    void aReadingNotifiesOnlyTheRates() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        QSignalSpy clockShown(rig.home.get(), &HomePageState::sessionShownChanged);
        rig.home->pressPower();
        QTRY_COMPARE(clockShown.count(), 1);
        const auto spies = spyOnEveryProperty(*rig.home);
        // The first reading shows the rates and sets both, the second is equal and changes
        // nothing, the third changes the download from 200 to 300. That makes one change for the
        // upload and two for the download.
        rig.presence->ratesListener({100, 200});
        rig.presence->ratesListener({100, 200});
        rig.presence->ratesListener({100, 300});
        // The last reading shows with the clock's next tick.
        QTRY_COMPARE(spies.at(QStringLiteral("downloadRate"))->count(), 2);
        for (const auto& [name, spy] : spies) {
            // The label is compared with its own count, so any number of clock ticks passes;
            // properties not named here must stay at 0.
            const int expected = name == QLatin1String("ratesShown") || name == QLatin1String("uploadRate")
                                     ? 1
                                 : name == QLatin1String("downloadRate") ? 2
                                 : name == QLatin1String("sessionLabel") ? spy->count()
                                                                         : 0;
            QVERIFY2(spy->count() == expected, qPrintable(name));
        }
    }

    void aChangeNotifiesOnlyWhatItChanged() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(QStringLiteral("AAAA1111")));
        const auto spies = spyOnEveryProperty(*rig.home);
        rig.home->hideZombieBanner();
        for (const auto& [name, spy] : spies)
            QCOMPARE(spy->count(), name == QLatin1String("zombieDismissed") ? 1 : 0);
        // The banner is already dismissed, so the repeated call must not notify again and the
        // count stays at 1.
        rig.home->hideZombieBanner();
        QCOMPARE(spies.at(QStringLiteral("zombieDismissed"))->count(), 1);
    }
};

QTEST_GUILESS_MAIN(HomeNotificationsTest)
#include "tst_home_notifications.moc"
