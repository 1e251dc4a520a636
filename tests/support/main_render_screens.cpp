// Renders the main screen's states and dialogs over fakes to PNG files for review:
//   render_screens OUTDIR
// writes OUTDIR/<scene>-<light|dark>.png at 360 x 480. Run it under a display (xvfb-run) with
// QT_QUICK_BACKEND=rhi so controls keep their colours.
#include "core/spawn.h"
#include "screen_rig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

const QString code = QStringLiteral("ABCD2345");

// Serves as a before step, because the saved key has to exist when the screen starts.
void loggedIn(ScreenRig& rig) {
    rig.savedKey(code).label = QStringLiteral("Семья");
}

// Outside text with markup in it, which shows as it is written.
const QString markup = QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"> <b>Сервер</b>");

void loggedInShowingMarkup(ScreenRig& rig) {
    rig.savedKeyShowing(code, markup);
}

// main runs before, starts the rig, then runs after and takes the picture. An empty function is
// skipped, and a false from after ends the whole run.
struct Scene {
    const char* name;
    std::function<void(ScreenRig&)> before; // before start-up
    std::function<bool(ScreenRig&)> after;  // once started; false when the scene did not come about
};

// The name becomes part of the file name, so it must be unique: a second scene with the same name
// would overwrite the first one's pictures.
const QList<Scene> scenes = {
    {"login", {}, {}},
    {"login-error",
     {},
     [](ScreenRig& rig) {
         rig.home().addKeyManual();
         // Submits the dialog with nothing typed. The wait comes first because the button can be
         // clicked only once the dialog is open.
         return QTest::qWaitFor([&] { return rig.popupOpen("keyDialog"); }) && rig.click("keySubmit");
     }},
    {"key-dialog",
     {},
     [](ScreenRig& rig) {
         rig.home().addKeyManual();
         if (!QTest::qWaitFor([&] { return rig.popupOpen("keyDialog"); }))
             return false;
         // A QByteArray iterates over its seven characters only; looping over a plain string
         // literal would also send the terminating zero as a key.
         for (const char key : QByteArrayLiteral("abcd-23"))
             QTest::keyClick(rig.window(), key);
         return true;
     }},
    {"add-key-sheet", {}, [](ScreenRig& rig) { return rig.click("addKeyButton"); }},
    {"home-idle", loggedIn, {}},
    {"home-connecting-failover", loggedIn,
     [](ScreenRig& rig) {
         // The held gate keeps the start from finishing, so the screen stays in the connecting
         // state until the failover offer appears.
         rig.tunnel->startGates.hold = true;
         return rig.click("powerButton") && QTest::qWaitFor([&] { return rig.home().hasFailoverOffer(); });
     }},
    {"home-connected", loggedIn,
     [](ScreenRig& rig) {
         if (!rig.click("powerButton") ||
             !QTest::qWaitFor([&] { return rig.home().state() == VpnUiState::Connected; }))
             return false;
         QTest::qWait(1100); // the session clock shows a second
         // Plays a reading of 23.4 * 1024 and 1.8 * 1024 * 1024. The listener must be registered
         // by now, since calling an empty std::function throws.
         rig.presence->ratesListener({23.4 * 1024, 1.8 * 1024 * 1024});
         return true;
     }},
    // A session that stopped while connected, the next restart still waiting for the network.
    {"home-recovering", loggedIn,
     [](ScreenRig& rig) {
         if (!rig.click("powerButton") ||
             !QTest::qWaitFor([&] { return rig.home().state() == VpnUiState::Connected; }))
             return false;
         // The network goes down before the engine exits, so recovery begins offline; in the other
         // order a restart could get under way first.
         rig.events->setNetwork(false);
         rig.tunnel->engineExits();
         // Compares the whole text, so rewording this message in the program makes the scene time
         // out and fail.
         return QTest::qWaitFor(
             [&] { return rig.home().detail() == QStringLiteral("Нет сети — жду подключения"); });
     }},
    {"home-failed", loggedIn,
     [](ScreenRig& rig) {
         // Has to be set before the click: FakeTunnel::start() throws it as a StateFailure, whose
         // text is the message given here.
         rig.tunnel->startFailure = QStringLiteral("sing-box.exe не найден рядом с программой");
         return rig.click("powerButton") &&
                QTest::qWaitFor([&] { return rig.home().state() == VpnUiState::Failed; });
     }},
    {"home-zombie", loggedIn,
     [](ScreenRig& rig) {
         // Makes FakeTunnel::emergencyReset() throw, which leaves its running flag untouched.
         rig.tunnel->resetFailure = QStringLiteral("служба не остановилась");
         rig.home().resetFromBanner();
         return QTest::qWaitFor([&] { return rig.home().zombieVpn(); });
     }},
    {"close-dialog", loggedIn,
     [](ScreenRig& rig) {
         rig.window()->close();
         return QTest::qWaitFor([&] { return rig.popupOpen("closeDialog"); });
     }},
    {"settings", loggedIn, [](ScreenRig& rig) { return rig.click("settingsButton"); }},
    // The end of the page, with the start-up switches, one of them on.
    {"settings-start", loggedIn,
     [](ScreenRig& rig) {
         // Stored before the page opens, so the switch is already on when the page is shown.
         rig.prefs.setBool(QStringLiteral("connect_at_start"), true);
         if (!rig.click("settingsButton") || !QTest::qWaitFor([&] { return rig.shown("startAtLoginRow"); }))
             return false;
         QObject* flickable = rig.find("settingsScroll")->property("contentItem").value<QObject*>();
         if (!flickable)
             return false;
         // The largest scroll offset is the content height less the visible height: content of 900
         // in a view of 400 would scroll to 500.
         const qreal end =
             flickable->property("contentHeight").toReal() - flickable->property("height").toReal();
         return flickable->setProperty("contentY", end);
     }},
    // Connected, with what an engine and a log would have said.
    {"diagnostics",
     [](ScreenRig& rig) {
         loggedIn(rig);
         rig.tunnel->engineOutput =
             QStringLiteral("INFO[0000] network: updated default interface eth0\n"
                            "INFO[0001] inbound/mixed[mixed-in]: tcp server started at 127.0.0.1:2080\n");
         // QFile creates a file but not its folder, so the folder has to be made first.
         QDir().mkpath(QFileInfo(rig.logPath()).absolutePath());
         QFile log(rig.logPath());
         if (log.open(QIODevice::WriteOnly))
             log.write("2026-12-16T09:00:00.120Z info kiv.ui: start-up: Kiv 0.1.0 on Debian GNU/Linux 12\n"
                       "2026-12-16T09:00:00.480Z info kiv.service: POST /api/profile answered HTTP 200\n"
                       "2026-12-16T09:00:02.010Z info kiv.engine: tunnel up\n");
     },
     [](ScreenRig& rig) {
         if (!rig.click("powerButton") ||
             !QTest::qWaitFor([&] { return rig.home().state() == VpnUiState::Connected; }))
             return false;
         // Opened without the pointer, whose tool tips would stay over the pages pushed.
         rig.home().openSettings();
         // The chain keeps the order: the row shows that the page is loaded before find() looks
         // for it, and invokeMethod() returns false if the page has no such method, which fails
         // the scene.
         return QTest::qWaitFor([&] { return rig.shown("diagnosticsRow"); }) &&
                QMetaObject::invokeMethod(rig.find("settingsPage")->property("pageState").value<QObject*>(),
                                          "openDiagnostics") &&
                QTest::qWaitFor([&] { return rig.shown("diagnosticsReport"); });
     }},
    {"markup-home", loggedInShowingMarkup, {}},
    {"markup-settings", loggedInShowingMarkup, [](ScreenRig& rig) { return rig.click("settingsButton"); }},
    {"markup-link-question",
     [](ScreenRig& rig) {
         rig.savedKey(code).label = markup;
         KivProfile& other = rig.serviceKnows(QStringLiteral("WXYZ6789"));
         other.label = markup;
         // Without this entry FakeService::lookupKey() would throw a ServiceFailure for the key in
         // the link.
         rig.service->keys.insert(other.code, KeyInfo{other.code, other.label, QStringLiteral("active")});
     },
     [](ScreenRig& rig) {
         // The link spells the key in lower case with a dash, while the fake knows it only as
         // WXYZ6789, so the scene relies on the spelling being normalised before the lookup.
         rig.links.deliver(QUrl(QStringLiteral("kiv://add?code=wxyz-6789")));
         return QTest::qWaitFor([&] { return rig.popupOpen("confirmDialog"); });
     }},
};

} // namespace

// Returns 64 for a wrong argument count and 1 at the first scene that fails; pictures written
// before that stay on disk.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_screens OUTDIR\n");
        return 64;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    for (const bool dark : {false, true}) {
        for (const Scene& scene : scenes) {
            // A new rig for each picture keeps scripted failures, held gates and stored
            // preferences of one scene out of the next.
            ScreenRig rig;
            rig.app.palette().setForcedDark(dark);
            // Set before the screen starts. At this size the rows run from 0 to 479, so the
            // pointer position used below lies on the bottom row.
            rig.window()->resize(360, 480);
            if (scene.before)
                scene.before(rig);
            if (!rig.start()) {
                std::fprintf(stderr, "%s: the screen did not start\n", scene.name);
                return 1;
            }
            if (scene.after && !scene.after(rig)) {
                std::fprintf(stderr, "%s: the scene did not come about\n", scene.name);
                return 1;
            }
            // The pointer leaves the last control clicked, so its tool tip does not cover the picture.
            QTest::mouseMove(rig.window(), QPoint(1, 479));
            QTest::qWait(700); // animations settle
            const QString path =
                out.filePath(QStringLiteral("%1-%2.png")
                                 .arg(QLatin1String(scene.name), QLatin1String(dark ? "dark" : "light")));
            // The .png suffix selects the format. The result of mkpath() is not looked at, so a
            // folder that could not be made shows up here as a failed save.
            if (!rig.window()->grabWindow().save(path)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
    }
    return 0;
}
