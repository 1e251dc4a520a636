// Start-up work that waits for the window's first frame: it runs once, after a frame where there is one,
// at once where no frame will come, and not at all once its owner is gone.
#include "ui/first_frame.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

class FirstFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aHiddenWindowRunsTheWorkAtOnce() {
        QQuickWindow window;
        QObject owner;
        int runs = 0;
        runAfterFirstFrame(&window, &owner, [&] { ++runs; });
        QCOMPARE(runs, 1);
    }

    void aShownWindowRunsTheWorkOnceAfterItsFirstFrame() {
        QQuickWindow window;
        window.resize(200, 100);
        QSignalSpy frames(&window, &QQuickWindow::afterSynchronizing);
        window.show();
        QObject owner;
        int runs = 0;
        qsizetype framesBeforeWork = -1;
        runAfterFirstFrame(
            &window, &owner,
            [&] {
                if (runs++ == 0)
                    framesBeforeWork = frames.count();
            },
            10s);
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QVERIFY(framesBeforeWork >= 1);
        // Later frames do not run it again.
        window.update();
        QTRY_VERIFY(frames.count() > framesBeforeWork);
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void aShownWindowThatDrawsNothingRunsTheWorkAtTheLimit() {
        // Minimised with no size, the window is on screen but never draws a frame.
        QQuickWindow window;
        QSignalSpy frames(&window, &QQuickWindow::afterSynchronizing);
        window.showMinimized();
        QObject owner;
        int runs = 0;
        runAfterFirstFrame(&window, &owner, [&] { ++runs; }, 200ms);
        QTest::qWait(100);
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QCOMPARE(frames.count(), 0);
    }

    void workWhoseOwnerIsGoneNeverRuns() {
        QQuickWindow window;
        window.resize(200, 100);
        QSignalSpy frames(&window, &QQuickWindow::afterSynchronizing);
        window.show();
        int runs = 0;
        {
            QObject owner;
            runAfterFirstFrame(&window, &owner, [&] { ++runs; }, 100ms);
        }
        QTRY_VERIFY(frames.count() >= 1);
        QTest::qWait(200);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(FirstFrameTest)
#include "tst_first_frame.moc"
