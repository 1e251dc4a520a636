// What HomePageState does for the settings page: opening it, taking its routing changes, restoring
// the service's defaults and removing the key.
#include "app/home_page_state.h"

#include "app/home_texts.h"
#include "app/task_guards.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "vpn/routing_prefs.h"

QCoro::Task<> HomePageState::_openSettings() {
    if (!_ui)
        co_return;
    const QPointer<HomePageState> self(this);
    SettingsPageArgs args;
    args.profile = _profile;
    args.routing = _routing.copy();
    args.selectedEndpointId = _selectedEndpointId;
    args.themeController = _theme;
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
        if (!self)
            co_return RoutingState{};
        co_return co_await self->restoreFromServer();
    };
    args.onEmergencyReset = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->emergencyReset();
    };
    co_await _ui->openSettings(std::move(args));
    if (self && _attached)
        _redraw();
}

void HomePageState::openSettings() {
    if (!_booting)
        spawn(_openSettings(), QStringLiteral("settings"));
}

QCoro::Task<> HomePageState::changeRouting(RoutingState state) {
    _routing = state.copy();
    _redraw();
    RoutingPrefs::save(_prefs, _routing);
    _scheduleReconnect();
    co_return;
}

QCoro::Task<RoutingState> HomePageState::restoreFromServer() {
    if (!_profile)
        co_return _routing.copy();
    const Guard guard(*this);
    const QString code = _profile->code;
    const QString device = deviceId();
    const KivProfile fetched = co_await _api->fetchProfile(code, device);
    _checkUsable(fetched);
    if (!guard.alive())
        co_return RoutingState{};
    // A key removed or replaced meanwhile stays so.
    if (!_profile || _profile->code != code)
        co_return _routing.copy();
    _profile = fetched;
    _redraw();
    const RoutingState state = RoutingPrefs::restoreAlwaysPresetsFromServer(_prefs, fetched, _routing);
    _routing = state.copy();
    _redraw();
    if (_state == VpnUiState::connected || _tunnel->isRunning())
        co_await changeRouting(state);
    if (guard.attached())
        _showMessage(texts::restoredFromServer);
    co_return state;
}

QCoro::Task<> HomePageState::removeKey() {
    const Guard guard(*this);
    ++_connectGen;
    _clearFailoverUi();
    m_failover.allowAgain();
    // The key goes whatever the teardown does; its failure is shown once the key is gone.
    const std::exception_ptr teardownFailure = co_await caughtFailure(_teardownTunnel());
    if (!guard.alive())
        co_return;
    _clearSessionTimer();
    // The engine document holds the old key's server credentials.
    _tunnel->removeDocument();
    co_await _keys.remove();
    if (!guard.attached())
        co_return;
    _profile.reset();
    _codeController.clear();
    _show(VpnUiState::idle, texts::notConnected, QString());
    m_desktop.refreshTray();
    if (teardownFailure)
        _showMessage(failureText(teardownFailure));
}
