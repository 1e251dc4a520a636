#include "ui/home_desktop.h"
#include "core/spawn.h"
#include "core/wait_for.h"
#include "platform/preference_store.h"
#include "support/fake_app_window.h"
#include "support/home_fakes.h"
#include "support/home_rig.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The desktop side alone, on fakes writing to one journal; "session cleared" marks the start of an exit.
struct DesktopRig {
    explicit DesktopRig(bool attach = true)
        : prefs(dir.filePath(QStringLiteral("prefs.json"))), tunnel(std::make_shared<FakeTunnel>(journal)),
          presence(std::make_shared<FakePresence>(journal)) {
        HomeDesktop::Parts parts;
        parts.window = &window;
        parts.links = &links;
        parts.quit = [this] { journal << QStringLiteral("quit"); };
        parts.makeTray = [this] { return std::make_unique<FakeTray>(journal); };
        parts.presence = presence;
        parts.tunnel = tunnel;
        parts.onExit = [this] { journal << QStringLiteral("session cleared"); };
        desktop = std::make_unique<HomeDesktop>(prefs, std::move(parts), HomeRig::shortTiming());
        desktop->setUi(&ui);
        if (attach)
            desktop->attach();
    }

    QTemporaryDir dir;
    PreferenceStore prefs;
    QStringList journal;
    std::shared_ptr<FakeTunnel> tunnel;
    std::shared_ptr<FakePresence> presence;
    FakeAppWindow window;
    FakeDeepLinks links{journal};
    FakeHomeUi ui{journal};
    std::unique_ptr<HomeDesktop> desktop;
};

} // namespace

class HomeDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The session and the links go first; the tray comes down while the last stop runs (the final report
    // before the tunnel); the process ends only after both.
    void exitRunsItsStepsInOrder() {
        DesktopRig rig;
        rig.tunnel->running = true;
        rig.journal.clear();
        waitForTask(rig.desktop->exitApp());
        QCOMPARE(rig.journal.mid(0, 2), (QStringList{"session cleared", "links released"}));
        QCOMPARE(rig.journal.last(), QStringLiteral("quit"));
        QStringList between = rig.journal.mid(2, rig.journal.size() - 3);
        between.sort();
        QCOMPARE(between, (QStringList{"presence dispose", "presence stop final", "tray destroy",
                                       "tunnel stop unsettled"}));
        QVERIFY(rig.journal.indexOf(QStringLiteral("presence stop final")) <
                rig.journal.indexOf(QStringLiteral("tunnel stop unsettled")));
        QCOMPARE(rig.window.calls, QStringList{"destroy"});
        QVERIFY(!rig.tunnel->running);
    }

    // An engine still held when the stop runs out of time is ended directly.
    void aHangingTunnelStopEndsAtItsLimit() {
        DesktopRig rig;
        rig.tunnel->running = true;
        rig.tunnel->stopGates.hold = true;
        spawn(rig.desktop->exitApp());
        QTRY_COMPARE(rig.tunnel->stopGates.waiting(), 1);
        QVERIFY(!rig.journal.contains(QStringLiteral("quit")));
        QTRY_VERIFY(rig.journal.contains(QStringLiteral("quit")));
        QVERIFY(rig.journal.contains(QStringLiteral("tunnel killed")));
        QVERIFY(rig.journal.indexOf(QStringLiteral("tunnel killed")) <
                rig.journal.indexOf(QStringLiteral("quit")));
        rig.tunnel->stopGates.next()->open();
    }

    // Whichever comes first, exit or disposal, the run is stopped once and both wait for that stop.
    void exitAndDisposalShareOneStop_data() {
        QTest::addColumn<bool>("disposeFirst");
        QTest::newRow("exit, then disposal") << false;
        QTest::newRow("disposal, then exit") << true;
    }
    void exitAndDisposalShareOneStop() {
        QFETCH(bool, disposeFirst);
        DesktopRig rig;
        if (disposeFirst)
            rig.desktop->dispose();
        waitForTask(rig.desktop->exitApp());
        if (!disposeFirst)
            rig.desktop->dispose();
        waitForTask(rig.desktop->waitUntilStopped());
        QCOMPARE(rig.journal.count(QStringLiteral("presence stop final")), 1);
        QCOMPARE(rig.journal.count(QStringLiteral("tunnel stop unsettled")), 1);
        QCOMPARE(rig.journal.count(QStringLiteral("quit")), 1);
    }

    // Once detached nothing asks any more; a stored choice is still followed.
    void closeRequestAfterDisposal_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QStringList>("window");
        QTest::newRow("nothing stored") << QString() << 0 << QStringList{};
        QTest::newRow("exit stored") << "exit" << 0 << QStringList{"destroy"};
    }
    void closeRequestAfterDisposal() {
        QFETCH(QString, stored);
        QFETCH(int, dialogs);
        QFETCH(QStringList, window);
        DesktopRig rig;
        QTRY_VERIFY(rig.journal.contains(QStringLiteral("tray init")));
        if (!stored.isNull())
            rig.prefs.setText(QStringLiteral("close_action"), stored);
        rig.desktop->dispose();
        waitForTask(rig.desktop->onCloseRequest());
        QCOMPARE(rig.ui.closeDialogs, dialogs);
        QCOMPARE(rig.window.calls, window);
        waitForTask(rig.desktop->waitUntilStopped());
    }

    // `kiv --quit` from another start reaches the client while it is attached, and one that came before
    // it attached once it does; none after it is disposed.
    void exitRequestsFromLaterStarts_data() {
        QTest::addColumn<bool>("askedBeforeAttaching");
        QTest::addColumn<bool>("disposed");
        QTest::newRow("attached") << false << false;
        QTest::newRow("asked before attaching") << true << false;
        QTest::newRow("disposed") << false << true;
    }
    void exitRequestsFromLaterStarts() {
        QFETCH(bool, askedBeforeAttaching);
        QFETCH(bool, disposed);
        DesktopRig rig(!askedBeforeAttaching);
        if (askedBeforeAttaching) {
            rig.links.askToExit();
            rig.desktop->attach();
        }
        if (disposed)
            rig.desktop->dispose();
        if (!askedBeforeAttaching)
            rig.links.askToExit();
        waitForTask(rig.desktop->waitUntilStopped());
        QTest::qWait(20);
        QCOMPARE(rig.journal.contains(QStringLiteral("quit")), !disposed);
        // No tray is put up for a client that is on its way out.
        if (askedBeforeAttaching)
            QVERIFY(!rig.journal.contains(QStringLiteral("tray init")));
    }
};

QTEST_GUILESS_MAIN(HomeDesktopTest)
#include "tst_home_desktop.moc"
