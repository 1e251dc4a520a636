/*
 * Checks when a failover offer appears, which server it names and how it goes away again. Tests
 * arm a FailoverOffer with a predicate for "still hanging", a server list and a getter for the
 * selected id, let the delay run out, then read offer() and the number of announcements. The table
 * test's callbacks capture locals by reference, so changing a local after arm() changes what the
 * offer sees when the delay ends.
 */
#include "ui/failover.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {
constexpr auto delay = 20ms;

KivProfile servers(const QStringList& ids) {
    KivProfile profile;
    for (const QString& id : ids) {
        KivEndpoint endpoint;
        endpoint.id = id;
        endpoint.title = id.toUpper();
        profile.endpoints.push_back(endpoint);
    }
    return profile;
}

// Waits three delays, 60 ms here. Rows that expect no offer have no change to poll for, so the
// wait must clearly outlast the delay.
void waitPastDelay() {
    QTest::qWait(int(delay.count()) * 3);
}
} // namespace

class FailoverOfferTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whatIsOffered_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("expected"); // the offered server's id; empty: none
        QTest::addColumn<int>("announced");
        QTest::newRow("start hangs") << "hang"
                                     << "b" << 1;
        QTest::newRow("start no longer hangs") << "done"
                                               << "" << 0;
        QTest::newRow("one server only") << "single"
                                         << "" << 0;
        QTest::newRow("cleared before the delay") << "clear"
                                                  << "" << 0;
        QTest::newRow("taken once already") << "taken"
                                            << "" << 0;
        QTest::newRow("taken, then allowed again") << "allowed"
                                                   << "b" << 1;
        QTest::newRow("armed again: the later arming counts") << "rearm"
                                                              << "y" << 1;
        QTest::newRow("selection read when the delay is over") << "reselect"
                                                               << "a" << 1;
        QTest::newRow("dismissed, the arming stays") << "dismiss"
                                                     << "b" << 1;
    }
    void whatIsOffered() {
        QFETCH(QString, scenario);
        QFETCH(QString, expected);
        QFETCH(int, announced);
        int offers = 0;
        FailoverOffer offer(delay, [&] { ++offers; });
        std::optional<QString> selected = QStringLiteral("a");
        bool hanging = scenario != QLatin1String("done");
        const auto selection = [&] { return selected; };
        const auto stillHanging = [&] { return hanging; };
        const KivProfile three = servers({"a", "b", "c"});

        // These rows first use up one offer. Taking it hides it, and without allowAgain() the
        // arming further down must stay silent. The counter goes back to 0 so that only that later
        // arming is counted.
        if (scenario == QLatin1String("taken") || scenario == QLatin1String("allowed")) {
            offer.arm(stillHanging, three, selection);
            QTRY_VERIFY(offer.offer());
            QCOMPARE(offer.take()->id, QStringLiteral("b"));
            QVERIFY(!offer.offer());
            offers = 0;
            if (scenario == QLatin1String("allowed"))
                offer.allowAgain();
        }
        if (scenario == QLatin1String("dismiss")) {
            offer.arm(stillHanging, three, selection);
            offer.dismiss();
        } else if (scenario == QLatin1String("rearm")) {
            offer.arm(stillHanging, three, selection);
            // With x selected and x, y as servers, the second arming can only yield y. An
            // announcement from the first arming as well would make the count 2.
            selected = QStringLiteral("x");
            offer.arm(stillHanging, servers({"x", "y"}), selection);
        } else {
            offer.arm(stillHanging, scenario == QLatin1String("single") ? servers({"a"}) : three, selection);
        }
        // False here means that no offer was on screen yet; the pending arming is dropped all the
        // same.
        if (scenario == QLatin1String("clear"))
            QVERIFY(!offer.clear());
        // Selecting b after arming makes a the expected offer. Had the selection been read at arm
        // time, it would still be a and the offer would be b.
        if (scenario == QLatin1String("reselect"))
            selected = QStringLiteral("b");

        waitPastDelay();
        QCOMPARE(offer.offer() ? offer.offer()->id : QString(), expected);
        QCOMPARE(offers, announced);
    }

    void clearWithdrawsAShownOffer() {
        FailoverOffer offer(delay, [] {});
        // The getter returns nullopt, so an offer must also come when no server is selected.
        offer.arm([] { return true; }, servers({"a", "b"}), [] { return std::optional<QString>(); });
        QTRY_VERIFY(offer.offer());
        QVERIFY(offer.clear());
        QVERIFY(!offer.offer());
        // A second clear() finds nothing shown and returns false, so the return value tells
        // whether an offer was really withdrawn.
        QVERIFY(!offer.clear());
        // Nothing to take once withdrawn; a later arming may offer again.
        QVERIFY(!offer.take());
        offer.arm([] { return true; }, servers({"a", "b"}), [] { return std::optional<QString>(); });
        QTRY_VERIFY(offer.offer());
    }
};

QTEST_GUILESS_MAIN(FailoverOfferTest)
#include "tst_failover_offer.moc"
