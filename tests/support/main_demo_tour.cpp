// demo_tour KEY OUTDIR: the demo played through without a user, for machines without a display. In the
// demo folder KIV_DEMO names (scripts/run.sh --demo lays it out), it opens the client's window and main
// screen on their real parts, adds the key through the key dialog, connects, opens the settings and
// disconnects, rendering the screens on the way to OUTDIR/demo-<screen>.png and printing each path.
#include "ui/demo_run.h"
#include "ui/home_screen.h"
#include "ui/kiv_app.h"
#include "core/wait_for.h"
#include "fake_tray_icon.h"
#include "platform/preference_store.h"
#include "ui/theme/kiv_theme.h"
#include "window_items.h"

#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>

namespace {

// Saves the window once its animations have settled; false when the file could not be written.
bool render(QQuickWindow& window, const QDir& out, const char* screen) {
    // The pointer leaves the button it clicked, whose tooltip would cover the screen.
    QTest::mouseMove(&window, QPoint(window.width() - 1, window.height() - 1));
    QTest::qWait(700);
    const QString path = out.filePath(QStringLiteral("demo-%1.png").arg(QLatin1String(screen)));
    if (!window.grabWindow().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    return true;
}

bool fail(const char* step, const HomePageState& home) {
    std::fprintf(stderr, "demo: %s did not happen (%s %s)\n", step, qPrintable(home.status()),
                 qPrintable(home.detail()));
    return false;
}

bool tour(QQuickWindow& window, HomePageState& home, const QString& key, const QDir& out) {
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitFor([&home] { return !home.booting(); }))
        return fail("start-up", home);
    if (!render(window, out, "login"))
        return false;

    home.addKeyManual();
    if (!QTest::qWaitFor([&window] { return popupOpenInWindow(window, "keyDialog"); }))
        return fail("the key dialog", home);
    for (const char typed : key.toLatin1())
        QTest::keyClick(&window, typed);
    if (!clickInWindow(window, "keySubmit") || !QTest::qWaitFor([&home] { return home.hasProfile(); }, 15000))
        return fail("the login", home);

    home.pressPower();
    if (!QTest::qWaitFor([&home] { return home.state() == VpnUiState::Connected; }, 30000))
        return fail("the connection", home);
    QTest::qWait(2500); // the session clock and the rates show a few seconds
    if (!render(window, out, "connected"))
        return false;

    if (!clickInWindow(window, "settingsButton") ||
        !QTest::qWaitFor([&window] { return itemInWindow(window, "settingsPage") != nullptr; }))
        return fail("the settings page", home);
    if (!render(window, out, "settings"))
        return false;

    home.pressPower();
    if (!QTest::qWaitFor([&home] { return home.state() == VpnUiState::Idle; }, 30000))
        return fail("the disconnection", home);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::optional<DemoRun> demo = DemoRun::fromEnvironment(QProcessEnvironment::systemEnvironment());
    if (argc != 3 || !demo) {
        std::fprintf(stderr, "usage: KIV_DEMO=FOLDER demo_tour KEY OUTDIR\n");
        return 64;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());

    PreferenceStore prefs(demo->paths().preferenceFile());
    KivThemeController theme(prefs);
    theme.load();
    KivApp kivApp(theme, [] { return false; });
    if (!kivApp.load()) {
        std::fprintf(stderr, "the main window did not load\n");
        return 1;
    }
    HomePageParts parts = demo->makeParts();
    parts.theme = &theme;
    HomeScreen screen(
        kivApp, prefs, std::move(parts), [] { return std::make_unique<FakeTrayIcon>(); }, [] {});
    QQuickWindow& window = *kivApp.window();
    window.setTitle(DemoRun::windowTitle());
    window.resize(360, 480);
    screen.start();
    const bool done = tour(window, screen.state(), QString::fromLocal8Bit(argv[1]), out);
    waitForTask(screen.shutDown());
    return done ? 0 : 1;
}
