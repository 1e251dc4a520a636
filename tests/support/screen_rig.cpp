/*
 * Builds the window and the main screen over fake parts and lets a test act on them by item name.
 * The constructor loads the window, keeps pointers to the fakes and moves the parts into the
 * HomeScreen. Profiles and saved keys go into the fakes, and start() then runs the screen until
 * start-up has ended. The destructor releases held gates before it waits for the screen to shut
 * down.
 */
#include "screen_rig.h"

#include "core/wait_for.h"
#include "engine/routing_prefs.h"
#include "fake_tray_icon.h"
#include "home_rig.h"
#include "window_items.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

ScreenRig::ScreenRig(HomePageTiming timing) {
    theme.load();
    if (!app.load())
        qFatal("the main window did not load");
    FakeHomeParts fakes(journal);
    // Taken before the parts are moved away below, so that a test can still steer the fakes the
    // screen works with.
    tunnel = fakes.tunnel;
    service = fakes.service;
    presence = fakes.presence;
    secrets = fakes.secrets;
    HomePageParts parts = std::move(fakes.parts);
    auto fakeEvents = std::make_unique<FakeSystemEvents>();
    // Read before the move, which leaves fakeEvents null.
    events = fakeEvents.get();
    parts.events = std::move(fakeEvents);
    parts.links = &links;
    parts.theme = &theme;
    parts.logPath = logPath();
    screen = std::make_unique<HomeScreen>(
        app, prefs, std::move(parts), [] { return std::make_unique<FakeTrayIcon>(); }, [this] { ++quits; },
        timing);
}

ScreenRig::~ScreenRig() {
    // Held steps run out first: one left waiting would keep its coroutine, and what that holds, for ever.
    // Once a test has ended the screen itself, what waited for it must never resume.
    if (screen) {
        tunnel->releaseGates();
        service->fetchGates.release();
        waitForTask(screen->shutDown());
    }
}

bool ScreenRig::start() {
    screen->start();
    // Each wait gives up after Qt's default of five seconds, which makes the result false.
    return QTest::qWaitForWindowExposed(window()) && QTest::qWaitFor([this] { return !home().booting(); });
}

KivProfile& ScreenRig::serviceKnows(const QString& code) {
    // The reference leads into the fake's own container, so what a test changes through it changes
    // the stored profile.
    return service->profiles.insert(code, HomeRig::profile(code)).value();
}

KivProfile& ScreenRig::savedKey(const QString& code) {
    secrets->entries.insert(QStringLiteral("access_code"), code);
    return serviceKnows(code);
}

namespace {

// Labelled with the text, holding it as a domain beside one that routes.
RoutingDomainGroup groupShowing(const QString& id, const QString& text, const QString& routed) {
    return RoutingDomainGroup{
        id,    text, true,
        false, 10,   {{text, QStringLiteral("custom"), true}, {routed, QStringLiteral("custom"), true}}};
}

} // namespace

KivProfile& ScreenRig::savedKeyShowing(const QString& code, const QString& text) {
    KivProfile& profile = savedKey(code);
    profile.label = text;
    for (KivEndpoint& endpoint : profile.endpoints)
        endpoint.title = text;
    RoutingState routing;
    routing.alwaysDomainGroups = {groupShowing(QStringLiteral("a1"), text, QStringLiteral("example.com"))};
    routing.neverDomainGroups = {groupShowing(QStringLiteral("n1"), text, QStringLiteral("example.org"))};
    RoutingPrefs::save(prefs, routing);
    return profile;
}

bool ScreenRig::click(const char* name) {
    return clickInWindow(*window(), name);
}

QObject* ScreenRig::find(const char* name) const {
    return findInWindow(*window(), name);
}

QQuickItem* ScreenRig::item(const char* name) const {
    return itemInWindow(*window(), name);
}

bool ScreenRig::shown(const char* name) const {
    QQuickItem* found = item(name);
    // isVisible() takes the item's parents into account, but opacity() is the item's own: a
    // visible item at opacity 0 counts as not shown.
    return found && found->isVisible() && found->opacity() > 0;
}

bool ScreenRig::popupOpen(const char* name) const {
    return popupOpenInWindow(*window(), name);
}
