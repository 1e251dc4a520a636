/*
 * Loads the main window with a preference store in a temporary folder, then checks its title, its
 * minimum size and that a close request goes to the handler and leaves the window open.
 */
#include "ui/kiv_app.h"
#include "desktop/app_window.h"
#include "platform/preference_store.h"
#include "ui/theme/kiv_theme.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class AppWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mainWindowHasTitleMinimumSizeAndInterceptsClose() {
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("p.json")));
        KivThemeController theme(store);
        theme.load();
        KivApp app(theme, [] { return false; });
        QVERIFY(app.load());
        QQuickWindow* window = app.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QCOMPARE(window->title(), QStringLiteral("Kiv"));
        QCOMPARE(window->minimumSize(), QSize(360, 480));

        int closeRequests = 0;
        app.windowControl()->setCloseHandler([&] { ++closeRequests; });
        QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);

        // close returns false when the window's close event was not accepted.
        QVERIFY(!window->close());
        // Delivers events still queued by the close attempt, so a late effect would show in the
        // checks below.
        QCoreApplication::processEvents();

        QCOMPARE(closeRequests, 1);
        QVERIFY(window->isVisible());
        QCOMPARE(lastWindowClosed.count(), 0);
    }
};

QTEST_MAIN(AppWindowTest)
#include "tst_app_window.moc"
