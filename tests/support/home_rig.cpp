/*
 * Builds a connection controller over fakes and brings it to a known state for a test. The
 * constructor writes the preference file, makes the fakes, keeps raw pointers to them and moves
 * their ownership into the controller. After that start() or startLoggedIn() attaches it, while
 * listeners gather views and messages and the fakes fill the journal. The destructor opens held
 * gates before it disposes of the controller, so waiting coroutines can finish.
 */
#include "home_rig.h"

#include "model/vpn_ui_state.h"
#include "ui/home_tray.h"
#include "view_changes.h"

#include <QFile>

#include <QTest>

using namespace std::chrono_literals;

HomePageTiming HomeRig::shortTiming() {
    HomePageTiming timing;
    timing.failoverOffer = 150ms;
    timing.reconnectDebounce = 60ms;
    timing.sessionTick = 20ms;
    timing.messageBar = 40ms;
    timing.exitFinalReport = 80ms;
    timing.exitTunnelStop = 200ms;
    timing.recovery.backoff = {30ms, 60ms, 120ms};
    timing.recovery.probeEvery = 200ms;
    timing.recovery.probeRetry = 30ms;
    timing.recovery.stableAfter = 1s;
    return timing;
}

KivProfile HomeRig::profile(const QString& code, int servers, const QStringList& presets) {
    KivProfile result;
    result.code = code;
    for (int i = 1; i <= servers; ++i) {
        KivEndpoint endpoint;
        endpoint.id = QStringLiteral("s%1").arg(i);
        endpoint.title = QStringLiteral("Сервер %1").arg(i);
        endpoint.host = QStringLiteral("127.0.0.1");
        result.endpoints.push_back(endpoint);
    }
    result.presets = presets;
    for (const QString& preset : presets)
        result.entries.push_back({preset + QStringLiteral(".com"), preset});
    return result;
}

namespace {
// Returns the path so that the file can be written inside the initializer list, before prefs reads
// it. A null array writes nothing, while an empty but non-null one leaves an empty file.
QString writtenFile(const QString& path, const QByteArray& content) {
    if (!content.isNull()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}
} // namespace

HomeRig::HomeRig(Options options)
    : prefsPath(writtenFile(dir.filePath(QStringLiteral("prefs.json")), options.preferences)),
      prefs(prefsPath, [this](const QString& path, const QByteArray& document) {
          if (failPreferenceWrites)
              throw std::runtime_error("No space left on device");
          PreferenceStore::writeAtomically(path, document);
      }) {
    FakeHomeParts fakes(journal);
    tunnel = fakes.tunnel;
    service = fakes.service;
    presence = fakes.presence;
    autostart = fakes.autostart;
    secrets = fakes.secrets;
    // The move passes on the owners, not the objects, so the raw pointers taken above stay valid.
    HomePageParts parts = std::move(fakes.parts);
    auto fakeEvents = std::make_unique<FakeSystemEvents>();
    events = fakeEvents.get();
    parts.events = std::move(fakeEvents);
    parts.links = &links;
    parts.window = &window;
    parts.quit = [this] {
        ++quits;
        journal << QStringLiteral("quit");
    };
    // realTray wins when both options are set; with neither, makeTray is left as it was and both
    // tray pointers stay null.
    if (options.realTray)
        parts.makeTray = [this](HomePageState& home) -> std::unique_ptr<HomeTray> {
            auto icon = std::make_unique<FakeTrayIcon>();
            trayIcon = icon.get();
            return std::make_unique<KivHomeTray>(home, std::move(icon), window);
        };
    else if (options.tray)
        parts.makeTray = [this, available = options.trayAvailable](HomePageState&) {
            auto tray = std::make_unique<FakeTray>(journal);
            tray->shown = available;
            fakeTray = tray.get();
            return tray;
        };
    home = std::make_unique<HomePageState>(prefs, std::move(parts), options.timing);
    home->setUi(&ui);
    onViewChange(*home, [this] {
        const QString now = vpnUiStateName(home->state()) + QLatin1Char('|') + home->status() +
                            QLatin1Char('|') + home->detail();
        // Drops only repeats in a row: views A, A, B, A are recorded as A, B, A.
        if (views.isEmpty() || views.last() != now)
            views << now;
    });
    QObject::connect(home.get(), &HomePageState::messageBar,
                     [this](const QString& text) { messages << text; });
}

HomeRig::~HomeRig() {
    // Let held steps run out before the controller and its fakes go: a step left waiting would keep
    // its coroutine, and what that holds, for ever. Once a test has ended the controller itself, what
    // waited for it must never resume.
    if (home) {
        // The controller's parts own tunnel and service, so these pointers may be used only while
        // home exists.
        tunnel->releaseGates();
        service->fetchGates.release();
        home->dispose();
    }
    QTest::qWait(0);
}

void HomeRig::start() {
    home->attach();
    QTRY_VERIFY(!home->booting());
}

// The profile and the stored key must be in place before start(), which waits for the start-up
// that uses them. Forgetting comes last, so the records begin with the test's own steps.
void HomeRig::startLoggedIn(const KivProfile& loaded) {
    service->profiles.insert(loaded.code, loaded);
    storeKey(loaded.code);
    start();
    QVERIFY(home->hasProfile());
    forget();
}

// Counters such as quits, tunnel->probes and ui.closeDialogs, and the records inside ui, are not
// reset.
void HomeRig::forget() {
    views.clear();
    messages.clear();
    journal.clear();
    tunnel->starts.clear();
    service->fetches.clear();
}
