#include "core/wait_for.h"
#include "desktop/single_instance_links.h"
#include "desktop/system_theme.h"
#include "desktop/system_tray_icon.h"
#include "diagnostics/diagnostics_sources.h"
#include "platform/app_paths.h"
#include "platform/environment_overrides.h"
#include "platform/file_logging.h"
#include "platform/log_file.h"
#include "platform/log_mask.h"
#include "platform/preference_store.h"
#include "service/service_url.h"
#include "ui/app_options.h"
#include "ui/demo_run.h"
#include "ui/first_frame_report.h"
#include "ui/home_page_parts.h"
#include "ui/home_screen.h"
#include "ui/interface_log.h"
#include "ui/kiv_app.h"
#include "ui/theme/kiv_theme.h"
#include "ui/window_capture.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSysInfo>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {
QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
} // namespace

int main(int argc, char* argv[]) {
    // Before the toolkit reads its plugin paths and before anything else reads the environment.
    const QStringList droppedOverrides = dropEnvironmentOverrides();
    const LaunchArguments launch = LaunchArguments::split(argumentsOf(argc, argv));
    // The toolkit reads only what stands before "--".
    int toolkitArgc = int(launch.toolkit.size());
    QApplication app(toolkitArgc, argv); // widgets serve the tray menu and the file dialog
    QApplication::setApplicationName(QStringLiteral("Kiv"));
    QApplication::setOrganizationName(QStringLiteral("Kiv"));
    // The window hides to the tray; the application ends only through its own exit.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    AppOptions::describe(parser);
    parser.process(app);
    const AppOptions options = AppOptions::read(parser);
    const bool benchmark = qEnvironmentVariableIsSet("KIV_BENCH_FIRST_FRAME");
    const bool rendering = benchmark || options.screenshot;
    const std::optional<DemoRun> demo = DemoRun::fromEnvironment(QProcessEnvironment::systemEnvironment());

    if (options.quit) {
        SingleInstanceLinks::askRunningToExit(kivLinkSocketName(), std::chrono::seconds(30));
        return 0;
    }
    // One client per user: a second start hands its link to the running one and ends. Rendering runs
    // stand apart from that, and so does a demo, which must not take links meant for the real client.
    std::unique_ptr<SingleInstanceLinks> links;
    if (!rendering && !demo) {
        links = SingleInstanceLinks::claim(kivLinkSocketName(), launch.link);
        if (!links)
            return 0;
        registerKivScheme(QCoreApplication::applicationFilePath());
    }

    const AppPaths paths = demo ? demo->paths() : AppPaths::system();
    // Only the client that holds the single instance, or a demo in its own folder, writes the log;
    // rendering runs do not touch it.
    // QT_LOGGING_RULES brings the debug lines back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    std::optional<LogFile> logFile;
    std::optional<FileLogging> fileLogging;
    if (!rendering) {
        logFile.emplace(paths.logFile(), logMask());
        fileLogging.emplace(*logFile);
    }
    qCInfo(lcUi).noquote() << "start-up: Kiv" << kivVersion() << "on" << QSysInfo::prettyProductName()
                           << "with Qt" << qVersion();
    if (!droppedOverrides.isEmpty())
        qCWarning(lcUi).noquote() << "running elevated: ignored"
                                  << droppedOverrides.join(QStringLiteral(", "));
    if (!launch.refusal.isEmpty())
        qCWarning(lcUi).noquote() << "the start-up link was refused:" << launch.refusal;

    PreferenceStore store(paths.preferenceFile());
    KivThemeController theme(store);
    theme.load();

    HomePageParts parts;
    try {
        parts = demo ? demo->makeParts() : makeHomePageParts(paths);
    } catch (const ServiceUrlError& refused) {
        qCCritical(lcUi).noquote() << refused.what();
        return 1;
    }
    parts.links = links.get();
    parts.theme = &theme;

    KivApp kivApp(theme, &systemPrefersDark);
    // Started in the tray only where there is a tray to open the window from.
    const bool hidden = options.hidden && !rendering && QSystemTrayIcon::isSystemTrayAvailable();
    if (!kivApp.load(!hidden)) {
        qCCritical(lcUi) << "the main window could not be loaded";
        return 1;
    }
    QQuickWindow* window = kivApp.window();
    if (demo)
        window->setTitle(DemoRun::windowTitle());
    HomeScreen home(
        kivApp, store, std::move(parts), [] { return std::make_unique<SystemTrayIcon>(); },
        [] { QApplication::quit(); });
    home.start();

    if (benchmark)
        reportFirstFrameAndQuit(window);
    if (options.screenshot) {
        if (options.theme)
            kivApp.palette().setForcedDark(*options.theme == QLatin1String("dark"));
        if (options.size)
            window->resize(*options.size);
        // The picture shows the screen start-up leads to, not the progress indicator before it.
        const QString path = *options.screenshot;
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
            // Start-up ends once; booting never comes back.
            QObject::connect(&home.state(), &HomePageState::bootingChanged, window, capture);
    }
    const int exitCode = app.exec();
    // The engine must not outlive the client: the stop runs before the process ends.
    waitForTask(home.shutDown());
    qCInfo(lcUi) << "exit with code" << exitCode;
    return exitCode;
}
