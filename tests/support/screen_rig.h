#pragma once

#include "home_fakes.h"
#include "home_rig.h"
#include "platform/preference_store.h"
#include "ui/home_screen.h"
#include "ui/kiv_app.h"
#include "ui/theme/kiv_theme.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QQuickItem;
class QQuickWindow;

// The application's window and main screen over a connection controller on fakes, with short times and
// a tray the desktop shows. Items are found by their objectName.
struct ScreenRig {
    explicit ScreenRig(HomePageTiming timing = HomeRig::shortTiming());
    ~ScreenRig();

    // The service hands out a profile for the key (call before start()); `saved`: the user added it
    // in an earlier session, so start-up logs in with it.
    KivProfile& serviceKnows(const QString& code);
    KivProfile& savedKey(const QString& code);
    // A saved key whose label, server titles and stored domain groups (labels, and one domain of each)
    // all show `text`, as text from the service or the user reaches the screens.
    KivProfile& savedKeyShowing(const QString& code, const QString& text);

    // Starts the controller; true once the window shows and start-up has ended.
    bool start();
    // Clicks the item's centre once it is visible and enabled; false when it never is.
    bool click(const char* name);

    // The client's log file, which the diagnostics report quotes; nothing writes it unless a test does.
    QString logPath() const { return dir.filePath(QStringLiteral("logs/kiv.log")); }
    QQuickWindow* window() const { return app.window(); }
    HomePageState& home() { return screen->state(); }
    QObject* find(const char* name) const;
    QQuickItem* item(const char* name) const;
    // Whether the item exists and is shown.
    bool shown(const char* name) const;
    bool popupOpen(const char* name) const;

    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    KivThemeController theme{prefs};
    KivApp app{theme, [] { return false; }};
    QStringList journal;
    FakeTunnel* tunnel = nullptr;
    FakeService* service = nullptr;
    FakePresence* presence = nullptr;
    MemorySecretStore* secrets = nullptr;
    FakeSystemEvents* events = nullptr;
    FakeDeepLinks links{journal};
    int quits = 0;
    std::unique_ptr<HomeScreen> screen;
};
