/*
 * Runs the client from its command line to its exit code. The options first separate a normal run,
 * which claims the single-instance links and registers the link scheme, from a rendering run,
 * which does neither. The preference store, theme, controller parts, interface and home screen are
 * then built in that order, since later ones take earlier ones. When the event loop ends, the home
 * screen's shutdown is waited for before the process returns.
 */
#include "api/service_url.h"
#include "app/home_page_parts.h"
#include "app/home_screen.h"
#include "app/kiv_app.h"
#include "app/window_capture.h"
#include "core/wait_for.h"
#include "desktop/single_instance_links.h"
#include "desktop/system_tray_icon.h"
#include "platform/app_paths.h"
#include "platform/preference_store.h"
#include "platform/system_theme.h"
#include "theme/kiv_theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv); // widgets serve the tray menu and the file dialog
    QApplication::setApplicationName(QStringLiteral("Kiv"));
    QApplication::setOrganizationName(QStringLiteral("Kiv"));
    // The window hides to the tray; the application ends only through its own exit.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser options;
    options.addHelpOption();
    options.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A kiv link to apply."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Render the main window to a PNG file and exit."),
                                        QStringLiteral("file"));
    const QCommandLineOption forcedTheme(QStringLiteral("theme"),
                                         QStringLiteral("With --screenshot: light or dark."),
                                         QStringLiteral("theme"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("With --screenshot: WIDTHxHEIGHT."),
                                  QStringLiteral("size"));
    options.addOptions({screenshot, forcedTheme, size});
    // Help and malformed options end the process inside this call, before a running client is
    // contacted or preferences are opened.
    options.process(app);
    const bool benchmark = qEnvironmentVariableIsSet("KIV_BENCH_FIRST_FRAME");
    const bool rendering = benchmark || options.isSet(screenshot);

    // One client per user: a second start hands its link to the running one and ends. Rendering runs
    // stand apart from that.
    std::unique_ptr<SingleInstanceLinks> links;
    if (!rendering) {
        links = SingleInstanceLinks::claim(kivLinkSocketName(), QCoreApplication::arguments());
        if (!links)
            return 0;
        registerKivScheme(QCoreApplication::applicationFilePath());
    }

    const AppPaths paths = AppPaths::system();
    PreferenceStore store(paths.preferenceFile());
    KivThemeController theme(store);
    theme.load();

    HomePageParts parts;
    try {
        parts = makeHomePageParts(paths);
    } catch (const ServiceUrlError& refused) {
        std::fprintf(stderr, "%s\n", refused.what());
        return 1;
    }
    // Null in a rendering run, where no links were claimed; main keeps the ownership.
    parts.links = links.get();
    parts.theme = &theme;

    KivApp kivApp(theme, &systemPrefersDark);
    if (!kivApp.load())
        return 1;
    QQuickWindow* window = kivApp.window();
    // Declared last, so it is destroyed first, while the interface, store and links it was given
    // still exist.
    HomeScreen home(
        kivApp, store, std::move(parts), [] { return std::make_unique<SystemTrayIcon>(); },
        [] { QApplication::quit(); });
    home.start();

    if (benchmark)
        reportFirstFrameAndQuit(window);
    if (options.isSet(screenshot)) {
        // Only the exact value dark forces the dark palette; another value forces light, and
        // without the option nothing is forced.
        if (options.isSet(forcedTheme))
            kivApp.palette().setForcedDark(options.value(forcedTheme) == QLatin1String("dark"));
        // A size of 800x600 splits into two parts and resizes the window; without the option there
        // are not two, and the window keeps its size.
        const QStringList wh = options.value(size).split(QLatin1Char('x'));
        if (wh.size() == 2)
            window->resize(wh[0].toInt(), wh[1].toInt());
        // The picture shows the screen start-up leads to, not the progress indicator before it.
        const QString path = options.value(screenshot);
        const auto capture = [window, path] {
            captureWhenRendered(window, path, [path](bool saved) {
                std::fprintf(saved ? stdout : stderr, saved ? "%s\n" : "could not write %s\n",
                             qPrintable(path));
                QApplication::exit(saved ? 0 : 1);
            });
        };
        if (!home.state().booting())
            capture();
        else
            QObject::connect(&home.state(), &HomePageState::changed, window,
                             [&home, capture, done = false]() mutable {
                                 if (done || home.state().booting())
                                     return;
                                 // Set before the capture starts, so later change signals cannot
                                 // start a second one.
                                 done = true;
                                 capture();
                             });
    }
    // A screenshot run's 0 or 1 arrives here as the loop's result and is held while the shutdown
    // runs.
    const int exitCode = app.exec();
    // The engine must not outlive the client: the stop runs before the process ends.
    waitForTask(home.shutDown());
    return exitCode;
}
