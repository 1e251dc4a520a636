/*
 * Puts the controller's emergency reset through success, failure, a second call and a cancel, and
 * compares exactly what the user would see. Each test logs in first, then steers the fake tunnel:
 * resetFailure makes the reset fail with that text, and resetGates holds it halfway until the test
 * opens the gate. Views are compared as "state|status|detail" strings, while messages and journal
 * entries are collected separately. Whatever is spawned instead of awaited is followed by a
 * polling check, because it moves on only while the event loop runs.
 */
#include "ui/home_page_state.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "support/home_rig.h"
#include "support/task_failure.h"

#include <QTest>

namespace {
const QString code = QStringLiteral("AAAA1111");
// Expected at the end of a failure message, leading line break included, unless the failure text
// already tells the user to stop Kiv in the Android settings.
const QString hint = QStringLiteral("\nЕсли не помогло — останови Kiv в настройках Android.");
} // namespace

class HomeResetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcome_data() {
        QTest::addColumn<bool>("fromBanner");
        QTest::addColumn<QString>("failure"); // empty: the reset succeeds
        QTest::addColumn<QString>("expectedView");
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<bool>("zombie");
        const QString done = QStringLiteral("idle|Не подключено|VPN сброшен");
        // A successful reset from the banner shows only in the view. The same success from
        // settings also sends a message, and the last row shows that a failure sends one even from
        // the banner.
        QTest::newRow("from the banner, done") << true << QString() << done << QStringList{} << false;
        QTest::newRow("from settings, done")
            << false << QString() << done << QStringList{QStringLiteral("VPN сброшен")} << false;
        QTest::newRow("failed: hint appended")
            << false << QStringLiteral("wintun занят")
            << QStringLiteral("failed|Нет связи|Bad state: wintun занят")
            << QStringList{QStringLiteral("Bad state: wintun занят") + hint} << true;
        // Already holds the words "останови Kiv в настройках Android", so the message must come
        // out unchanged. In both failure rows the view's detail is the bare failure text; the hint
        // belongs to the message alone.
        const QString withHint = QStringLiteral("Сбой; останови Kiv в настройках Android");
        QTest::newRow("failed: hint already there")
            << true << withHint << QStringLiteral("failed|Нет связи|Bad state: ") + withHint
            << QStringList{QStringLiteral("Bad state: ") + withHint} << true;
    }
    void outcome() {
        QFETCH(bool, fromBanner);
        QFETCH(QString, failure);
        QFETCH(QString, expectedView);
        QFETCH(QStringList, expectedMessages);
        QFETCH(bool, zombie);
        HomeRig rig({HomeRig::shortTiming(), true});
        rig.startLoggedIn(HomeRig::profile(code));
        // resetFailure is an optional: a row without a failure leaves it unset instead of storing
        // an empty string.
        if (!failure.isEmpty())
            rig.tunnel->resetFailure = failure;
        const QString failureSeen = failureOf(rig.home->emergencyReset(fromBanner));
        QCOMPARE(failureSeen, failure.isEmpty() ? QString() : QStringLiteral("Bad state: ") + failure);
        // The whole history is compared, so an extra view between "connecting" and the final one
        // fails the row too.
        QCOMPARE(rig.views, (QStringList{QStringLiteral("connecting|Сброс VPN…|"), expectedView}));
        QCOMPARE(rig.messages, expectedMessages);
        QCOMPARE(rig.home->zombieVpn(), zombie);
        QVERIFY(!rig.home->zombieDismissed());
        QVERIFY(!rig.home->resettingVpn());
        QCOMPARE(rig.journal.count(QStringLiteral("tray sync")), 2);
    }

    void secondResetWhileOneRunsIsIgnored() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        // Set before the spawn, so the first reset stops inside the tunnel and is certain to be
        // running when the second is called.
        rig.tunnel->resetGates.hold = true;
        spawn(rig.home->emergencyReset());
        QTRY_VERIFY(rig.home->resettingVpn());
        const quint64 generation = rig.home->connection().connectGen();
        // The second call has to return by itself while the first is still held. If it queued
        // behind the first, this wait could not end, since the gate opens only further down.
        waitForTask(rig.home->emergencyReset());
        QCOMPARE(rig.home->connection().connectGen(), generation);
        QCOMPARE(rig.journal.count(QStringLiteral("tunnel reset")), 1);
        // Lets the first reset finish before the rig goes out of scope.
        rig.tunnel->resetGates.next()->open();
        QTRY_VERIFY(!rig.home->resettingVpn());
    }

    // A press while the reset shows "connecting" cancels it; the reset then ends silently and can run again.
    void resetOvertakenByAPress() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        rig.tunnel->resetGates.hold = true;
        spawn(rig.home->emergencyReset());
        // The press has to come in this state. From an idle page the same button would start a
        // connection instead of cancelling.
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connecting);
        rig.home->pressPower();
        QTRY_COMPARE(rig.view(), QStringLiteral("idle|Не подключено|Отменено"));
        rig.tunnel->resetGates.next()->open();
        QTRY_VERIFY(!rig.home->resettingVpn());
        // The tunnel's late success must not replace "Отменено" with "VPN сброшен".
        QCOMPARE(rig.view(), QStringLiteral("idle|Не подключено|Отменено"));
        QVERIFY(rig.messages.isEmpty());

        // New resets now pass without a gate. This one can only run because the cancelled reset
        // cleared its running flag; otherwise it would be ignored like a second press.
        rig.tunnel->resetGates.hold = false;
        waitForTask(rig.home->emergencyReset());
        QCOMPARE(rig.view(), QStringLiteral("idle|Не подключено|VPN сброшен"));
    }

    // The banner raised by a failed reset outlives a successful connect; it goes when hidden, after a reset
    // that succeeds, or when a disconnect starts.
    void zombieBannerLifetime() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        // Stays set until it is cleared below, so both the first and the second reset in this test
        // fail.
        rig.tunnel->resetFailure = QStringLiteral("нет");
        QVERIFY(!failureOf(rig.home->emergencyReset()).isEmpty());
        QVERIFY(rig.home->zombieVpn());
        rig.home->pressPower();
        QTRY_COMPARE(rig.home->state(), VpnUiState::Connected);
        QVERIFY(rig.home->zombieVpn());
        rig.home->hideZombieBanner();
        QVERIFY(rig.home->zombieDismissed());
        // The page is connected, so this press starts a disconnect. It clears the dismissed flag
        // together with the banner, which leaves the next failed reset free to raise a visible
        // one.
        rig.home->pressPower();
        QTRY_VERIFY(!rig.home->zombieVpn());
        QVERIFY(!rig.home->zombieDismissed());

        QVERIFY(!failureOf(rig.home->emergencyReset()).isEmpty());
        QVERIFY(rig.home->zombieVpn());
        // With no failure set the next reset succeeds. resetFromBanner() gives nothing to wait on,
        // so its result is polled.
        rig.tunnel->resetFailure.reset();
        rig.home->resetFromBanner();
        QTRY_VERIFY(!rig.home->zombieVpn());
        QCOMPARE(rig.view(), QStringLiteral("idle|Не подключено|VPN сброшен"));
    }
};

QTEST_GUILESS_MAIN(HomeResetTest)
#include "tst_home_reset.moc"
