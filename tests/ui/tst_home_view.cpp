/*
 * Covers what the home view shows on top of the connection state: which banner is due, whether the
 * login view presents its texts as an error, and whether the session clock and the failure detail
 * are visible. The banner choice is a function of five flags and is checked from a table without a
 * controller. The other tests drive a HomeRig through logins, connects and a failed reset and then
 * read the controller's properties. Signal spies count the announcements next to the values,
 * because a view bound to a property would miss a change that is not announced.
 */
#include "ui/home_page_state.h"
#include "ui/home_texts.h"
#include "ui/home_view.h"
#include "support/home_rig.h"
#include "support/task_failure.h"

#include <QSignalSpy>
#include <QTest>

using HomeView::Banner;

namespace {
const QString code = QStringLiteral("AAAA1111");
} // namespace

class HomeViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dueBanner_data() {
        QTest::addColumn<bool>("zombieVpn");
        QTest::addColumn<bool>("zombieDismissed");
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<bool>("booting");
        QTest::addColumn<bool>("failoverOffer");
        QTest::addColumn<Banner>("banner");
        // The zombie banner needs a zombie VPN that is not dismissed, a profile and a finished
        // start-up, and it then wins over the failover offer. When one of these conditions fails,
        // the failover offer gets its turn instead of being lost, as the rows with both flags set
        // show.
        QTest::newRow("nothing due") << false << false << true << false << false << Banner::None;
        QTest::newRow("failover offer") << false << false << true << false << true << Banner::Failover;
        QTest::newRow("zombie") << true << false << true << false << false << Banner::Zombie;
        QTest::newRow("zombie before failover") << true << false << true << false << true << Banner::Zombie;
        QTest::newRow("zombie hidden") << true << true << true << false << false << Banner::None;
        QTest::newRow("zombie hidden, failover shows")
            << true << true << true << false << true << Banner::Failover;
        QTest::newRow("zombie without a profile") << true << false << false << false << false << Banner::None;
        QTest::newRow("zombie during start-up") << true << false << true << true << false << Banner::None;
        QTest::newRow("zombie during start-up, failover shows")
            << true << false << true << true << true << Banner::Failover;
    }
    void dueBanner() {
        QFETCH(bool, zombieVpn);
        QFETCH(bool, zombieDismissed);
        QFETCH(bool, hasProfile);
        QFETCH(bool, booting);
        QFETCH(bool, failoverOffer);
        QFETCH(Banner, banner);
        // The braces fill the flags by position. All five are bools, so a swapped pair would still
        // compile; the order has to stay that of the columns.
        QCOMPARE(HomeView::dueBanner({zombieVpn, zombieDismissed, hasProfile, booting, failoverOffer}),
                 banner);
    }

    // The login view reads its status and detail as errors after a login that failed or found no key,
    // and after nothing else.
    void loginErrorFollowsTheLastLogin_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("connectFails");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("detailShown");
        const QString refused = QStringLiteral("BBBB2222");
        // The two failing logins differ in the detail: a text without a key is an error with no
        // detail to show, while a refused key brings one. BBBB2222 is refused because only the
        // other key gets a profile in the rig's service.
        QTest::newRow("no key in the text")
            << QStringList{QStringLiteral("привет")} << false << true << false;
        QTest::newRow("key refused") << QStringList{refused} << false << true << true;
        QTest::newRow("key taken") << QStringList{code} << false << false << false;
        QTest::newRow("refused, then taken") << QStringList{refused, code} << false << false << false;
        QTest::newRow("taken, connect fails") << QStringList{code} << true << false << false;
    }
    void loginErrorFollowsTheLastLogin() {
        QFETCH(QStringList, typed);
        QFETCH(bool, connectFails);
        QFETCH(bool, error);
        QFETCH(bool, detailShown);
        HomeRig rig;
        rig.service->profiles.insert(code, HomeRig::profile(code));
        rig.start();
        // Each login is waited for before the next begins, so the last text in the list is also
        // the last result. For "refused, then taken" the success must clear the error the refusal
        // left.
        for (const QString& text : typed)
            waitForTask(rig.home->login(text));
        // A failed connect also leaves the controller with a failure to report, but it comes after
        // a login that succeeded, so the login view must not take it for a login error.
        if (connectFails) {
            rig.tunnel->startFailure = QStringLiteral("Порт 2080 занят");
            waitForTask(rig.home->connectVpn());
            QCOMPARE(rig.home->state(), VpnUiState::Failed);
        }
        QCOMPARE(rig.home->loginError(), error);
        QCOMPARE(rig.home->loginDetailShown(), detailShown);
    }

    // The controller's own properties follow its state and announce each change.
    void sessionAndFailureDetailFollowTheConnection() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        // The spies are created once the login is over, so the counts below start from zero and
        // cover only the connects and the disconnect.
        QSignalSpy session(rig.home.get(), &HomePageState::sessionShownChanged);
        QSignalSpy failure(rig.home.get(), &HomePageState::detailShownChanged);
        QVERIFY(!rig.home->sessionShown());
        QVERIFY(!rig.home->detailShown());

        // The clock shows from its first tick after the connect.
        rig.home->pressPower();
        QTRY_COMPARE(session.count(), 1);
        QVERIFY(rig.home->sessionShown());
        // The second press disconnects. The count of 2 is made of one change to shown and one back
        // to hidden.
        rig.home->pressPower();
        QTRY_COMPARE(session.count(), 2);
        QCOMPARE(rig.home->state(), VpnUiState::Idle);
        QVERIFY(!rig.home->sessionShown());

        // The failure is set only now, because the first connect had to succeed. This press ends
        // in Failed, with the detail shown and no session clock.
        rig.tunnel->startFailure = QStringLiteral("Порт 2080 занят");
        rig.home->pressPower();
        QTRY_COMPARE(failure.count(), 1);
        QCOMPARE(rig.home->state(), VpnUiState::Failed);
        QVERIFY(rig.home->detailShown());
        QVERIFY(!rig.home->sessionShown());
    }

    void zombieBannerFollowsTheResetAndItsHiding() {
        HomeRig rig;
        rig.startLoggedIn(HomeRig::profile(code));
        QSignalSpy banner(rig.home.get(), &HomePageState::bannerChanged);
        QCOMPARE(rig.home->banner(), Banner::None);
        // The reset is made to fail, and failureOf() confirms that it did. The failed reset is
        // what brings the banner up: None to Zombie is the first announcement, and hiding it,
        // Zombie to None, is the second.
        rig.tunnel->resetFailure = QStringLiteral("нет");
        QVERIFY(!failureOf(rig.home->emergencyReset()).isEmpty());
        QCOMPARE(rig.home->banner(), Banner::Zombie);
        QCOMPARE(banner.count(), 1);
        rig.home->hideZombieBanner();
        QCOMPARE(rig.home->banner(), Banner::None);
        QCOMPARE(banner.count(), 2);
    }
};

QTEST_GUILESS_MAIN(HomeViewTest)
#include "tst_home_view.moc"
