// What HomePageState does for the settings page: opening it, taking its routing changes, restoring
// the service's defaults and removing the key.
#include "app/home_page_state.h"

#include "app/home_texts.h"
#include "app/task_guards.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "vpn/routing_prefs.h"

QCoro::Task<> HomePageState::runOpenSettings() {
    if (!m_ui)
        co_return;
    // The page may hold its callbacks longer than the controller lives. A QPointer turns null when
    // the object is destroyed, so each callback then does nothing.
    const QPointer<HomePageState> self(this);
    SettingsPageArgs args;
    args.profile = m_profile;
    // The page edits a copy, so its changes reach the controller only through onRoutingChanged.
    args.routing = m_routing.copy();
    args.selectedEndpointId = m_selectedEndpointId;
    args.themeController = m_theme;
    // Callbacks without a task to return spawn their work; those that return one leave the
    // awaiting, and any failure, to the page.
    args.onChangeKey = [self] {
        if (self)
            spawn(self->removeKey(), QStringLiteral("key change"));
    };
    args.onRoutingChanged = [self](RoutingState state) -> QCoro::Task<> {
        if (self)
            co_await self->changeRouting(std::move(state));
    };
    args.onEndpointChanged = [self](QString id) {
        if (self)
            spawn(self->chooseServer(std::move(id)), QStringLiteral("server choice"));
    };
    args.onRestoreFromServer = [self]() -> QCoro::Task<RoutingState> {
        // The task has to return a value, so a destroyed controller yields a default routing
        // state.
        if (!self)
            co_return RoutingState{};
        co_return co_await self->restoreFromServer();
    };
    args.onEmergencyReset = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->emergencyReset();
    };
    args.measureLatencies = m_measureLatencies;
    args.connecting = [self] { return self && self->state() == VpnUiState::Connecting; };
    co_await m_ui->openSettings(std::move(args));
    // self is tested first, because m_attached must not be read once the controller is destroyed.
    if (self && m_attached)
        redraw();
}

void HomePageState::openSettings() {
    if (!m_booting)
        spawn(runOpenSettings(), QStringLiteral("settings"));
}

// The new routing is shown and stored right away; only the reconnect waits for the debounce, so
// several switches flipped in a row cost one restart of the tunnel.
QCoro::Task<> HomePageState::changeRouting(RoutingState state) {
    m_routing = state.copy();
    redraw();
    RoutingPrefs::save(m_prefs, m_routing);
    m_connection.scheduleReconnect();
    // Nothing is awaited here; this co_return is what makes the body a coroutine.
    co_return;
}

QCoro::Task<RoutingState> HomePageState::restoreFromServer() {
    if (!m_profile)
        co_return m_routing.copy();
    const Guard guard(*this);
    // Copied before the fetch, to tell afterwards whether the same key is still held.
    const QString code = m_profile->code;
    const QString device = deviceId();
    const KivProfile fetched = co_await m_api->fetchProfile(code, device);
    // Throws for a profile without servers. Like a failed fetch, this happens before anything has
    // changed, so the held profile and routing stay.
    checkUsable(fetched);
    if (!guard.alive())
        co_return RoutingState{};
    // A key removed or replaced meanwhile stays so.
    if (!m_profile || m_profile->code != code)
        co_return m_routing.copy();
    m_profile = fetched;
    redraw();
    const RoutingState state = RoutingPrefs::restoreAlwaysPresetsFromServer(m_prefs, fetched, m_routing);
    m_routing = state.copy();
    redraw();
    // Only a live tunnel needs the scheduled reconnect that changeRouting brings. Otherwise the
    // next connect picks up m_routing by itself.
    if (m_line.state == VpnUiState::Connected || m_connection.tunnelRunning())
        co_await changeRouting(state);
    if (guard.attached())
        showMessage(texts::restoredFromServer);
    co_return state;
}

QCoro::Task<> HomePageState::removeKey() {
    const Guard guard(*this);
    m_connection.allowFailoverAgain();
    // The key goes whatever the teardown does; its failure is shown once the key is gone.
    const std::optional<QString> teardownFailure = co_await m_connection.endForKeyChange();
    if (!guard.alive())
        co_return;
    // Comes before the profile and key text are cleared, so if the removal throws, both are still
    // in place.
    co_await m_keys.remove();
    if (!guard.attached())
        co_return;
    m_profile.reset();
    m_keyText.clear();
    show(VpnUiState::Idle, texts::notConnected, QString());
    m_desktop.refreshTray();
    if (teardownFailure)
        showMessage(*teardownFailure);
}
