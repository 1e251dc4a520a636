// What the client costs while a tunnel is up and nothing happens: the real window, controller and parts
// over the stand-in engine and the test service (both processes of their own), with the production times.
// Measures the process's CPU time over a span with the window shown, then over a span hidden to the tray, as
// a share of one core, and counts in each span the frames drawn and the controller's change notifications by
// property, and splits the CPU time by thread (the software rasteriser's threads stand for what a graphics
// card would do). A last span shows the floor: the window emptied, drawn once a second. Prints figures;
// asserts nothing. Usage: bench_connected_cpu [seconds per span, default 60]
#include "ui/home_page_parts.h"
#include "ui/home_screen.h"
#include "ui/kiv_app.h"
#include "core/wait_for.h"
#include "platform/preference_store.h"
#include "support/fake_tray_icon.h"
#include "support/home_fakes.h"
#include "support/property_spies.h"
#include "support/standin_fixture.h"
#include "support/standin_road.h"
#include "ui/theme/kiv_theme.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMetaProperty>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds by thread name, numbered threads of one kind ("llvmpipe-0", "llvmpipe-1") together. The
// scheduler's figure in nanoseconds: the 10 ms ticks of the thread's stat would round a frame's work away.
std::map<QString, double> cpuSecondsByThread() {
    std::map<QString, double> byName;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        // "time on the processor, time waiting to run, slices", the first in nanoseconds.
        bool read = false;
        const double nanoseconds = schedstat.readAll().split(' ').constFirst().toDouble(&read);
        if (!read)
            continue;
        QString name = QString::fromUtf8(comm.readAll().trimmed());
        name.remove(QRegularExpression(QStringLiteral("-\\d+$")));
        byName[name] += nanoseconds / 1e9;
    }
    return byName;
}

void measure(const char* what, int seconds, QQuickWindow& window, HomePageState& home) {
    int frames = 0;
    const auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    const auto spies = spyOnEveryProperty(home);
    QElapsedTimer wall;
    const double cpuBefore = cpuSeconds();
    const std::map<QString, double> threadsBefore = cpuSecondsByThread();
    wall.start();
    // An event loop of its own: QTest::qWait would wake the process a hundred times a second.
    QEventLoop idle;
    QTimer::singleShot(std::chrono::seconds(seconds), Qt::PreciseTimer, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = cpuSeconds() - cpuBefore;
    const std::map<QString, double> threadsAfter = cpuSecondsByThread();
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    QObject::disconnect(counting);
    std::printf("%s, %.1f s\n", what, wallSeconds);
    std::printf("  CPU time                %8.3f s = %.3f %% of one core\n", cpu, 100.0 * cpu / wallSeconds);
    for (const auto& [name, after] : threadsAfter) {
        const auto before = threadsBefore.find(name);
        const double used = after - (before == threadsBefore.end() ? 0.0 : before->second);
        if (used > 0)
            std::printf("    thread %-16s %8.3f s = %.3f %%\n", qPrintable(name), used,
                        100.0 * used / wallSeconds);
    }
    std::printf("  frames drawn            %8d\n", frames);
    for (const auto& [name, spy] : spies)
        if (!spy->isEmpty())
            std::printf("  notifications %-18s %d\n", qPrintable(name), int(spy->count()));
}

// The test service in a process of its own, so that answering the client costs the client nothing here;
// its base URL, or empty when it did not start.
QString startService(QProcess& service, const QTemporaryDir& dir) {
    const nlohmann::json script{{"/api/profile", {{"body", RoadRig::sampleProfile().toStdString()}}},
                                {"/api/presence", {{"body", {{"ok", true}}}}}};
    QFile file(dir.filePath(QStringLiteral("service.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(script.dump())) < 0)
        return {};
    file.close();
    service.start(QStringLiteral(KIV_TEST_BIN_DIR "/test_service"), {file.fileName()});
    if (!service.waitForReadyRead(10000))
        return {};
    const QByteArray line = service.readLine().trimmed();
    const QByteArray prefix = "listening on ";
    // Requests it prints are of no interest; unread, they would fill the pipe.
    service.setReadChannel(QProcess::StandardOutput);
    QObject::connect(&service, &QProcess::readyReadStandardOutput, &service,
                     [&service] { service.readAll(); });
    return line.startsWith(prefix) ? QString::fromUtf8(line.mid(prefix.size())) : QString();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_connected_cpu [seconds per span]\n");
        return 2;
    }

    StandinFixture fixture(QStringLiteral(KIV_TEST_BIN_DIR));
    QTemporaryDir dir;
    QProcess service;
    const QString serviceUrl = startService(service, dir);
    const auto stopService = qScopeGuard([&service] {
        service.terminate();
        service.waitForFinished(5000);
    });
    if (serviceUrl.isEmpty()) {
        std::fprintf(stderr, "the test service did not start\n");
        return 1;
    }

    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    KivThemeController theme(prefs);
    theme.load();
    KivApp kivApp(theme, [] { return false; });
    if (!kivApp.load()) {
        std::fprintf(stderr, "the main window did not load\n");
        return 1;
    }

    AppPaths paths = fixture.paths();
    paths.environment.insert(QStringLiteral("KIV_SERVICE_URL"), serviceUrl);
    HomePageParts parts = makeHomePageParts(paths);
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->entries.insert(QStringLiteral("access_code"), QStringLiteral("HR4V9TZQ"));
    parts.secrets = std::move(secrets);
    parts.theme = &theme;
    HomeScreen screen(
        kivApp, prefs, std::move(parts), [] { return std::make_unique<FakeTrayIcon>(); }, [] {});
    screen.start();
    HomePageState& home = screen.state();
    QQuickWindow* window = kivApp.window();
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitFor([&home] { return !home.booting(); })) {
        std::fprintf(stderr, "start-up did not end\n");
        return 1;
    }
    home.pressPower();
    if (!QTest::qWaitFor([&home] { return home.state() == VpnUiState::Connected; }, 30000)) {
        std::fprintf(stderr, "the client did not connect: %s\n", qPrintable(home.detail()));
        return 1;
    }
    std::printf("connected over the stand-in engine; platform %s\n",
                qPrintable(QApplication::platformName()));
    // The first report and the first frames after connecting are not the steady state.
    QTest::qWait(3000);
    measure("window shown", seconds, *window, home);
    window->hide();
    measure("hidden to the tray", seconds, *window, home);
    // The floor the toolkit and the graphics stack set: the same window with nothing in it but its colour,
    // drawn as often as the clock has it drawn.
    window->contentItem()->setVisible(false);
    window->show();
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, window, &QQuickWindow::update);
    redraw.start(std::chrono::seconds(1));
    const bool shown = QTest::qWaitForWindowExposed(window);
    if (shown)
        measure("empty window drawn once a second", seconds, *window, home);
    else
        std::fprintf(stderr, "the window did not show again\n");
    waitForTask(screen.shutDown());
    return shown ? 0 : 1;
}
