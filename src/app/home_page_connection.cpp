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

void HomePageState::onPowerPressed() {
    // Presses are dropped during login and start-up, and while there is no profile to connect
    // with.
    if (m_loggingIn || m_booting || !m_profile)
        return;
    switch (m_state) {
    case VpnUiState::Connecting:
        spawn(cancelConnect(), QStringLiteral("cancel"));
        break;
    case VpnUiState::Connected:
        spawn(disconnectVpn(), QStringLiteral("disconnect"));
        break;
    case VpnUiState::Idle:
    case VpnUiState::Failed:
        spawn(connectVpn(), QStringLiteral("connect"));
        break;
    }
}

QCoro::Task<> HomePageState::connectVpn(bool fromFailover) {
    if (!m_profile)
        co_return;
    // Raised before the guard is taken, so guards of earlier operations stop being current while
    // this one belongs to the new attempt.
    ++m_connectGen;
    const Guard guard(*this);
    // Skipped for the connect that follows a taken offer, so that attempt does not itself allow a
    // further one.
    if (!fromFailover)
        m_failover.allowAgain();
    qCInfo(lcUi) << (fromFailover ? "connect on another server" : "connect");
    clearFailoverUi();
    // A pending reconnect is not needed any more, since this attempt reads the current routing
    // anyway.
    m_reconnectDebounce.stop();
    show(VpnUiState::Connecting, texts::connecting, QString());
    m_desktop.syncTray();
    // The failure is kept as a value because C++ forbids co_await inside a catch block, and
    // failAttempt has to be awaited.
    const std::exception_ptr failure = co_await caughtFailure(attemptConnect(guard, fromFailover));
    if (failure && guard.alive())
        co_await failAttempt(guard, failure);
}

QCoro::Task<> HomePageState::attemptConnect(Guard guard, bool fromFailover) {
    const KivProfile profile = co_await refreshProfileKeepingPrefs();
    if (!guard.current())
        co_return;
    const QStringList domains = routeDomains(profile);
    // With nothing to route, the attempt ends as Failed before any start. It returns instead of
    // throwing, so failAttempt and its teardown do not run.
    if (!hasWhitelistTraffic(profile)) {
        clearFailoverUi();
        show(VpnUiState::Failed, texts::noConnection, texts::addAlwaysRoutes);
        m_desktop.syncTray();
        showMessage(texts::addAlwaysRoutes);
        co_return;
    }
    // Armed before the start is awaited, because the offer is meant for a start that hangs.
    scheduleFailoverOffer(guard, profile);
    co_await startTunnel(profile, domains);
    // An overtaken attempt may have brought the tunnel up after a cancel had already stopped it,
    // so it stops the tunnel again and leaves the screen alone.
    if (!guard.current()) {
        if (guard.alive())
            co_await teardownTunnel();
        co_return;
    }
    showTunnelUp(profile, fromFailover);
}

// Common end of connect and reconnect. keepSessionStart is false for a plain connect and true
// after a failover or reconnect, where the session goes on.
void HomePageState::showTunnelUp(const KivProfile& profile, bool keepSessionStart) {
    qCInfo(lcUi).noquote() << "connected through server" << endpointOf(profile).id;
    clearFailoverUi();
    show(VpnUiState::Connected, texts::connected, endpointOf(profile).title);
    markSessionConnected(keepSessionStart);
    startPresence();
    m_desktop.refreshTray();
}

// A connect or reconnect failed: the tunnel goes down before the failure shows, unless a newer operation
// owns the screen by then.
QCoro::Task<> HomePageState::failAttempt(Guard guard, std::exception_ptr failure) {
    clearFailoverUi();
    QCoro::Task<> teardown = teardownTunnel();
    // A failure of the teardown itself is swallowed, since the one that ended the attempt is the
    // one to show.
    co_await ignoringFailure(std::move(teardown));
    if (!guard.current())
        co_return;
    const QString text = failureText(failure);
    qCWarning(lcUi).noquote() << "connect failed (" + failureKindName(failure) + "):" << text;
    show(VpnUiState::Failed, texts::noConnection, text);
    clearSessionTimer();
    m_desktop.refreshTray();
    showMessage(text);
}

// The running attempt is not aborted; raising the generation makes it find itself overtaken at its
// next check. Idle is shown before the teardown, so the screen does not wait for the tunnel to
// stop.
QCoro::Task<> HomePageState::cancelConnect() {
    ++m_connectGen;
    const Guard guard(*this);
    clearFailoverUi();
    if (!m_attached)
        co_return;
    qCInfo(lcUi) << "connect cancelled";
    show(VpnUiState::Idle, texts::notConnected, texts::cancelled);
    clearSessionTimer();
    // Does not wait for idle, as no new start follows here, unlike in a reconnect.
    co_await teardownTunnel(false);
    if (guard.latest())
        m_desktop.refreshTray();
}

QCoro::Task<> HomePageState::disconnectVpn() {
    ++m_connectGen;
    const Guard guard(*this);
    clearFailoverUi();
    m_failover.allowAgain();
    if (!m_attached)
        co_return;
    qCInfo(lcUi) << "disconnect";
    m_disconnecting = true;
    m_zombieVpn = false;
    m_zombieDismissed = false;
    // Connecting doubles as the busy state for a disconnect. Since onEngineExit ignores exits in
    // that state, an engine stopping on request is not reported as a fall.
    show(VpnUiState::Connecting, texts::disconnecting, QString());
    // The tray only shows the state: a tray that fails must not keep the tunnel up.
    co_await ignoringFailure(m_desktop.syncTrayAwait());
    if (!guard.alive())
        co_return;
    clearSessionTimer();
    const std::exception_ptr failure = co_await caughtFailure(teardownTunnel(false));
    if (!guard.alive())
        co_return;
    // Cleared before the check for a newer operation, so being overtaken cannot leave the flag
    // set.
    m_disconnecting = false;
    if (!guard.current())
        co_return;
    if (!failure) {
        qCInfo(lcUi) << "disconnected";
        show(VpnUiState::Idle, texts::notConnected, texts::disconnected);
        co_await ignoringFailure(m_desktop.syncTrayAwait());
        co_return;
    }
    const QString text = failureText(failure);
    qCWarning(lcUi).noquote() << "disconnect failed (" + failureKindName(failure) + "):" << text;
    show(VpnUiState::Failed, texts::disconnectFailed, text);
    co_await ignoringFailure(m_desktop.syncTrayAwait());
    if (guard.alive())
        showMessage(text);
}

void HomePageState::scheduleReconnect() {
    // Starting a running timer restarts it, so a burst of changes leads to one reconnect, counted
    // from the last change.
    m_reconnectDebounce.start();
}

QCoro::Task<> HomePageState::reconnect() {
    // The debounce timer and a server choice both come through here; m_reconnects was built with
    // reconnectIfNeeded as its job.
    co_await m_reconnects.run();
}

QCoro::Task<> HomePageState::reconnectIfNeeded() {
    if (!m_profile)
        co_return;
    // The isRunning test covers an engine that is still up although the screen shows Idle or
    // Failed.
    if (m_state != VpnUiState::Connected && m_state != VpnUiState::Connecting && !m_tunnel->isRunning())
        co_return;
    // A copy, because m_profile may be replaced or reset while this coroutine is suspended.
    const KivProfile profile = *m_profile;
    const QStringList domains = routeDomains(profile);
    ++m_connectGen;
    const Guard guard(*this);
    clearFailoverUi();
    // When the last route is gone, the change ends the connection: the tunnel is stopped and the
    // screen turns Failed with the reason.
    if (!hasWhitelistTraffic(profile)) {
        co_await teardownTunnel();
        if (guard.current()) {
            show(VpnUiState::Failed, texts::noConnection, texts::noAlwaysRoutes);
            m_desktop.syncTray();
        }
        co_return;
    }
    if (!m_attached)
        co_return;
    qCInfo(lcUi) << "reconnecting with changed settings";
    show(VpnUiState::Connecting, texts::reconnecting, m_detail);
    m_desktop.syncTray();
    scheduleFailoverOffer(guard, profile);
    const std::exception_ptr failure = co_await caughtFailure(attemptReconnect(guard, profile, domains));
    if (failure && guard.alive())
        co_await failAttempt(guard, failure);
}

QCoro::Task<> HomePageState::attemptReconnect(Guard guard, KivProfile profile, QStringList domains) {
    // The old tunnel has to be down before the new start. A stop that throws skips the start and
    // ends in failAttempt.
    co_await teardownTunnel();
    if (!guard.latest())
        co_return;
    co_await startTunnel(profile, domains);
    if (!guard.alive())
        co_return;
    // The tunnel has been started by now, so an overtaken reconnect must stop it again. At the
    // check before the start there was nothing to undo.
    if (!guard.current()) {
        co_await teardownTunnel();
        co_return;
    }
    showTunnelUp(profile, true);
}

// The choice is stored before the attached check, so it persists even on a detached controller.
// With no connection up or under way, the reconnect does nothing and the choice takes effect at
// the next connect.
QCoro::Task<> HomePageState::chooseServer(QString id) {
    m_selectedEndpointId = id;
    RoutingPrefs::saveSelectedEndpointId(m_prefs, id);
    if (!m_attached)
        co_return;
    if (m_profile)
        m_detail = m_profile->endpointById(id).title;
    redraw();
    co_await reconnect();
}

QCoro::Task<> HomePageState::emergencyReset(bool fromBanner) {
    // A reset asked for while another is shown as running is dropped.
    if (m_resettingVpn)
        co_return;
    ++m_connectGen;
    const Guard guard(*this);
    m_reconnectDebounce.stop();
    clearFailoverUi();
    if (m_attached) {
        m_resettingVpn = true;
        show(VpnUiState::Connecting, texts::resetting, QString());
        m_desktop.syncTray();
    }
    const std::exception_ptr failure = co_await caughtFailure(m_tunnel->emergencyReset());
    if (!guard.alive())
        co_return;
    m_resettingVpn = false;
    if (!guard.current())
        co_return;
    if (!failure) {
        qCInfo(lcUi) << "emergency reset done";
        m_zombieVpn = false;
        m_zombieDismissed = false;
        show(VpnUiState::Idle, texts::notConnected, texts::vpnReset);
        m_desktop.syncTray();
        if (!fromBanner)
            showMessage(texts::vpnReset);
        co_return;
    }
    const QString text = failureText(failure);
    qCWarning(lcUi).noquote() << "emergency reset failed (" + failureKindName(failure) + "):" << text;
    // A failed reset raises the banner flag again, even if the user had hidden the banner before.
    m_zombieVpn = true;
    m_zombieDismissed = false;
    show(VpnUiState::Failed, texts::noConnection, text);
    // The tray would otherwise keep showing the reset as running.
    m_desktop.syncTray();
    showMessage(text.contains(androidHint) ? text : text + texts::resetHint);
    // Rethrown so that an awaiting caller, such as the settings page, learns of the failure after
    // the screen has shown it.
    std::rethrow_exception(failure);
}

void HomePageState::resetFromBanner() {
    // The banner has shown the failure already; nothing else is to be done with it.
    spawn(ignoringFailure(emergencyReset(true)), QStringLiteral("emergency reset"));
}

void HomePageState::hideZombieBanner() {
    m_zombieDismissed = true;
    redraw();
}

void HomePageState::onEngineExit() {
    // While connecting, the running operation reports the outcome itself. Reconnects and resets
    // show the same state, so the engine stops they cause are skipped here too.
    if (!m_attached || m_state == VpnUiState::Connecting)
        return;
    spawn(m_presence->stop(true), QStringLiteral("presence stop"));
    // Read before show() overwrites m_state, since the message at the end depends on the old
    // state.
    const bool wasConnected = m_state == VpnUiState::Connected;
    qCInfo(lcUi) << "the engine ended by itself" << (wasConnected ? "while connected" : "while idle");
    if (wasConnected)
        show(VpnUiState::Failed, texts::noConnection, texts::tunnelFell);
    else
        show(VpnUiState::Idle, texts::disconnected, texts::tunnelStopped);
    clearSessionTimer();
    m_desktop.refreshTray();
    if (wasConnected && m_attached)
        showMessage(texts::tunnelStoppedPressConnect);
}
