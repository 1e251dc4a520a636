#include "app/kiv_app.h"
#include "app/window_capture.h"
#include "platform/app_paths.h"
#include "platform/app_window.h"
#include "platform/preference_store.h"
#include "platform/system_theme.h"
#include "theme/kiv_theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv); // widgets serve the tray menu
    QApplication::setApplicationName(QStringLiteral("Kiv"));
    QApplication::setOrganizationName(QStringLiteral("Kiv"));

    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Render the main window to a PNG file and exit."),
                                        QStringLiteral("file"));
    const QCommandLineOption forcedTheme(QStringLiteral("theme"),
                                         QStringLiteral("With --screenshot: light or dark."),
                                         QStringLiteral("theme"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("With --screenshot: WIDTHxHEIGHT."),
                                  QStringLiteral("size"));
    options.addOptions({screenshot, forcedTheme, size});
    options.process(app);

    const AppPaths paths = AppPaths::system();
    PreferenceStore store(paths.preferenceFile());
    KivThemeController theme(store);
    theme.load();

    KivApp kivApp(theme, &systemPrefersDark);
    if (!kivApp.load())
        return 1;
    QQuickWindow* window = kivApp.window();
    kivApp.windowControl()->setCloseHandler([] { QApplication::quit(); });

    if (qEnvironmentVariableIsSet("KIV_BENCH_FIRST_FRAME"))
        reportFirstFrameAndQuit(window);
    if (options.isSet(screenshot)) {
        if (options.isSet(forcedTheme))
            kivApp.palette().setForcedDark(options.value(forcedTheme) == QLatin1String("dark"));
        const QStringList wh = options.value(size).split(QLatin1Char('x'));
        if (wh.size() == 2)
            window->resize(wh[0].toInt(), wh[1].toInt());
        const QString path = options.value(screenshot);
        captureWhenRendered(window, path, [path](bool saved) {
            std::fprintf(saved ? stdout : stderr, saved ? "%s\n" : "could not write %s\n", qPrintable(path));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
