// The connection operations of HomePageState: connect, cancel, disconnect, reconnect, emergency reset
// and the engine's own exit.
#include "app/home_page_state.h"

#include "app/app_log.h"
#include "app/home_texts.h"
#include "app/task_guards.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "vpn/routing_prefs.h"

#include <exception>

namespace {

// A failure that already names the last resort needs no hint.
const QString androidHint = QStringLiteral("настройках Android");

} // namespace

void HomePageState::_onPowerPressed() {
    if (_loggingIn || _booting || !_profile)
        return;
    switch (_state) {
    case VpnUiState::connecting:
        spawn(_cancelConnect(), QStringLiteral("cancel"));
        break;
    case VpnUiState::connected:
        spawn(disconnectVpn(), QStringLiteral("disconnect"));
        break;
    case VpnUiState::idle:
    case VpnUiState::failed:
        spawn(connectVpn(), QStringLiteral("connect"));
        break;
    }
}

QCoro::Task<> HomePageState::connectVpn(bool fromFailover) {
    if (!_profile)
        co_return;
    ++_connectGen;
    const Guard guard(*this);
    if (!fromFailover)
        m_failover.allowAgain();
    qCInfo(lcUi) << (fromFailover ? "connect on another server" : "connect");
    _clearFailoverUi();
    _reconnectDebounce.stop();
    _show(VpnUiState::connecting, texts::connecting, QString());
    m_desktop.syncTray();
    const std::exception_ptr failure = co_await caughtFailure(_attemptConnect(guard, fromFailover));
    if (failure && guard.alive())
        co_await _failAttempt(guard, failure);
}

QCoro::Task<> HomePageState::_attemptConnect(Guard guard, bool fromFailover) {
    const KivProfile profile = co_await _refreshProfileKeepingPrefs();
    if (!guard.current())
        co_return;
    const QStringList domains = _routeDomains(profile);
    if (!_hasWhitelistTraffic(profile)) {
        _clearFailoverUi();
        _show(VpnUiState::failed, texts::noConnection, texts::addAlwaysRoutes);
        m_desktop.syncTray();
        _showMessage(texts::addAlwaysRoutes);
        co_return;
    }
    _scheduleFailoverOffer(guard, profile);
    co_await _startTunnel(profile, domains);
    if (!guard.current()) {
        if (guard.alive())
            co_await _teardownTunnel();
        co_return;
    }
    _showTunnelUp(profile, fromFailover);
}

void HomePageState::_showTunnelUp(const KivProfile& profile, bool keepSessionStart) {
    qCInfo(lcUi).noquote() << "connected through server" << _endpointOf(profile).id;
    _clearFailoverUi();
    _show(VpnUiState::connected, texts::connected, _endpointOf(profile).title);
    _markSessionConnected(keepSessionStart);
    _startPresence();
    m_desktop.refreshTray();
}

// A connect or reconnect failed: the tunnel goes down before the failure shows, unless a newer operation
// owns the screen by then.
QCoro::Task<> HomePageState::_failAttempt(Guard guard, std::exception_ptr failure) {
    _clearFailoverUi();
    QCoro::Task<> teardown = _teardownTunnel();
    co_await ignoringFailure(std::move(teardown));
    if (!guard.current())
        co_return;
    const QString text = failureText(failure);
    qCWarning(lcUi).noquote() << "connect failed (" + failureKindName(failure) + "):" << text;
    _show(VpnUiState::failed, texts::noConnection, text);
    _clearSessionTimer();
    m_desktop.refreshTray();
    _showMessage(text);
}

QCoro::Task<> HomePageState::_cancelConnect() {
    ++_connectGen;
    const Guard guard(*this);
    _clearFailoverUi();
    if (!_attached)
        co_return;
    qCInfo(lcUi) << "connect cancelled";
    _show(VpnUiState::idle, texts::notConnected, texts::cancelled);
    _clearSessionTimer();
    co_await _teardownTunnel(false);
    if (guard.latest())
        m_desktop.refreshTray();
}

QCoro::Task<> HomePageState::disconnectVpn() {
    ++_connectGen;
    const Guard guard(*this);
    _clearFailoverUi();
    m_failover.allowAgain();
    if (!_attached)
        co_return;
    qCInfo(lcUi) << "disconnect";
    _disconnecting = true;
    _zombieVpn = false;
    _zombieDismissed = false;
    _show(VpnUiState::connecting, texts::disconnecting, QString());
    // The tray only shows the state: a tray that fails must not keep the tunnel up.
    co_await ignoringFailure(m_desktop.syncTrayAwait());
    if (!guard.alive())
        co_return;
    _clearSessionTimer();
    const std::exception_ptr failure = co_await caughtFailure(_teardownTunnel(false));
    if (!guard.alive())
        co_return;
    _disconnecting = false;
    if (!guard.current())
        co_return;
    if (!failure) {
        qCInfo(lcUi) << "disconnected";
        _show(VpnUiState::idle, texts::notConnected, texts::disconnected);
        co_await ignoringFailure(m_desktop.syncTrayAwait());
        co_return;
    }
    const QString text = failureText(failure);
    qCWarning(lcUi).noquote() << "disconnect failed (" + failureKindName(failure) + "):" << text;
    _show(VpnUiState::failed, texts::disconnectFailed, text);
    co_await ignoringFailure(m_desktop.syncTrayAwait());
    if (guard.alive())
        _showMessage(text);
}

void HomePageState::_scheduleReconnect() {
    _reconnectDebounce.start();
}

QCoro::Task<> HomePageState::reconnect() {
    co_await _reconnects.run();
}

QCoro::Task<> HomePageState::_reconnectIfNeeded() {
    if (!_profile)
        co_return;
    if (_state != VpnUiState::connected && _state != VpnUiState::connecting && !_tunnel->isRunning())
        co_return;
    const KivProfile profile = *_profile;
    const QStringList domains = _routeDomains(profile);
    ++_connectGen;
    const Guard guard(*this);
    _clearFailoverUi();
    if (!_hasWhitelistTraffic(profile)) {
        co_await _teardownTunnel();
        if (guard.current()) {
            _show(VpnUiState::failed, texts::noConnection, texts::noAlwaysRoutes);
            m_desktop.syncTray();
        }
        co_return;
    }
    if (!_attached)
        co_return;
    qCInfo(lcUi) << "reconnecting with changed settings";
    _show(VpnUiState::connecting, texts::reconnecting, _detail);
    m_desktop.syncTray();
    _scheduleFailoverOffer(guard, profile);
    const std::exception_ptr failure = co_await caughtFailure(_attemptReconnect(guard, profile, domains));
    if (failure && guard.alive())
        co_await _failAttempt(guard, failure);
}

QCoro::Task<> HomePageState::_attemptReconnect(Guard guard, KivProfile profile, QStringList domains) {
    co_await _teardownTunnel();
    if (!guard.latest())
        co_return;
    co_await _startTunnel(profile, domains);
    if (!guard.alive())
        co_return;
    if (!guard.current()) {
        co_await _teardownTunnel();
        co_return;
    }
    _showTunnelUp(profile, true);
}

QCoro::Task<> HomePageState::chooseServer(QString id) {
    _selectedEndpointId = id;
    RoutingPrefs::saveSelectedEndpointId(_prefs, id);
    if (!_attached)
        co_return;
    if (_profile)
        _detail = _profile->endpointById(id).title;
    _redraw();
    co_await reconnect();
}

QCoro::Task<> HomePageState::emergencyReset(bool fromBanner) {
    if (_resettingVpn)
        co_return;
    ++_connectGen;
    const Guard guard(*this);
    _reconnectDebounce.stop();
    _clearFailoverUi();
    if (_attached) {
        _resettingVpn = true;
        _show(VpnUiState::connecting, texts::resetting, QString());
        m_desktop.syncTray();
    }
    const std::exception_ptr failure = co_await caughtFailure(_tunnel->emergencyReset());
    if (!guard.alive())
        co_return;
    _resettingVpn = false;
    if (!guard.current())
        co_return;
    if (!failure) {
        qCInfo(lcUi) << "emergency reset done";
        _zombieVpn = false;
        _zombieDismissed = false;
        _show(VpnUiState::idle, texts::notConnected, texts::vpnReset);
        m_desktop.syncTray();
        if (!fromBanner)
            _showMessage(texts::vpnReset);
        co_return;
    }
    const QString text = failureText(failure);
    qCWarning(lcUi).noquote() << "emergency reset failed (" + failureKindName(failure) + "):" << text;
    _zombieVpn = true;
    _zombieDismissed = false;
    _show(VpnUiState::failed, texts::noConnection, text);
    // The tray would otherwise keep showing the reset as running.
    m_desktop.syncTray();
    _showMessage(text.contains(androidHint) ? text : text + texts::resetHint);
    std::rethrow_exception(failure);
}

void HomePageState::resetFromBanner() {
    // The banner has shown the failure already; nothing else is to be done with it.
    spawn(ignoringFailure(emergencyReset(true)), QStringLiteral("emergency reset"));
}

void HomePageState::hideZombieBanner() {
    _zombieDismissed = true;
    _redraw();
}

void HomePageState::_onEngineExit() {
    if (!_attached || _state == VpnUiState::connecting)
        return;
    spawn(_presence->stop(true), QStringLiteral("presence stop"));
    const bool wasConnected = _state == VpnUiState::connected;
    qCInfo(lcUi) << "the engine ended by itself" << (wasConnected ? "while connected" : "while idle");
    if (wasConnected)
        _show(VpnUiState::failed, texts::noConnection, texts::tunnelFell);
    else
        _show(VpnUiState::idle, texts::disconnected, texts::tunnelStopped);
    _clearSessionTimer();
    m_desktop.refreshTray();
    if (wasConnected && _attached)
        _showMessage(texts::tunnelStoppedPressConnect);
}
