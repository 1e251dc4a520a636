#pragma once

#include "fake_app_window.h"
#include "fake_tray_icon.h"
#include "home_fakes.h"
#include "platform/preference_store.h"
#include "ui/home_page_state.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A connection controller on fakes, with a preference store in a temporary folder and short times.
// Records every change of (state, status, detail) as "state|status|detail" and every message bar.
class HomeRig {
public:
    struct Options {
        HomePageTiming timing = shortTiming();
        bool tray = false;
        // With a tray: whether the desktop shows it.
        bool trayAvailable = true;
        // With a tray: the real tray controller over a fake icon (trayIcon) instead of a fake tray.
        bool realTray = false;
        // The preference file as an earlier run left it; none: no file.
        QByteArray preferences = {};
    };
    HomeRig() : HomeRig(Options{}) {}
    explicit HomeRig(Options options);
    ~HomeRig();

    static HomePageTiming shortTiming();
    // A profile with servers "s1".."sN" titled "Сервер 1".., each normal, and one domain per preset
    // ("<preset>.com").
    static KivProfile profile(const QString& code, int servers = 3,
                              const QStringList& presets = {QStringLiteral("youtube")});

    // Attaches and waits until start-up has ended.
    void start();
    // Stores a key as an earlier run would have.
    void storeKey(const QString& code) { secrets->entries.insert(QStringLiteral("access_code"), code); }
    // Start-up with the key of a known profile, logged in and idle.
    void startLoggedIn(const KivProfile& loaded);
    // The last recorded view, "state|status|detail".
    QString view() const { return views.isEmpty() ? QString() : views.last(); }
    // Drops the records so far.
    void forget();

    QTemporaryDir dir;
    // Set: every write of the preference file fails as a full disk would.
    bool failPreferenceWrites = false;
    // Declared before the store, which reads the file when it is made.
    QString prefsPath;
    PreferenceStore prefs;
    QStringList journal;
    FakeTunnel* tunnel;
    FakeService* service;
    FakePresence* presence;
    FakeAutostart* autostart;
    MemorySecretStore* secrets;
    FakeSystemEvents* events;
    FakeHomeUi ui{journal};
    FakeDeepLinks links{journal};
    // The fake tray, once the controller has made it.
    FakeTray* fakeTray = nullptr;
    FakeAppWindow window;
    // The icon under the real tray controller, once the controller has made the tray.
    FakeTrayIcon* trayIcon = nullptr;
    int quits = 0;
    std::unique_ptr<HomePageState> home;
    QStringList views;
    QStringList messages;
};
