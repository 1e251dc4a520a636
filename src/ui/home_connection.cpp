/*
 * Drives the tunnel through its life on behalf of the main screen and keeps the status line, tray,
 * presence reports and session clock in step with it. Operations that take over raise
 * m_connectGen, release the session keeper and take a Guard; after each wait they ask the guard
 * whether they may still act. Connect and reconnect meet in startTunnel, showTunnelUp and
 * keepSession, and their failures end in failAttempt. When the engine dies in a kept session, the
 * keeper runs the recovery by calling back through keeperHooks. Coroutines are not cancelled from
 * outside: an overtaken one notices at its next guard check.
 */
#include "ui/home_connection.h"

#include "core/failure.h"
#include "core/spawn.h"
#include "engine/engine_texts.h"
#include "ui/home_desktop.h"
#include "ui/home_texts.h"
#include "ui/interface_log.h"
#include "ui/task_guards.h"

#include <QPointer>

// The initialisers depend on the order in which the header declares the members: m_failover copies
// redraw out of m_hooks, so m_hooks has to be filled first. The desktop, line and events pointers
// are dereferenced here and must not be null. keeperHooks() runs on a half-built object, which
// works because it only creates lambdas and calls none of them.
HomeConnection::HomeConnection(Parts parts, Hooks hooks, const HomePageTiming& timing)
    : m_tunnel(std::move(parts.tunnel)), m_presence(std::move(parts.presence)), m_desktop(*parts.desktop),
      m_line(*parts.line), m_hooks(std::move(hooks)), m_failover(timing.failoverOffer, m_hooks.redraw),
      m_session(timing.sessionTick,
                [this] {
                    if (isAttached() && state() == VpnUiState::Connected)
                        m_hooks.redraw();
                }),
      m_timing(timing), m_keeper(*parts.events, keeperHooks(), timing.recovery),
      m_reconnects([this] { return reconnectIfNeeded(); }) {
    // Starting a running QTimer restarts it, so a burst of scheduleReconnect() calls ends in a
    // single reconnect, one interval after the last of them.
    m_reconnectDebounce.setSingleShot(true);
    m_reconnectDebounce.setInterval(timing.reconnectDebounce);
    connect(&m_reconnectDebounce, &QTimer::timeout, this,
            [this] { spawn(reconnect(), QStringLiteral("reconnect")); });
    m_presence->setRatesListener([this](TrafficRates rates) { showRates(rates); });
}

// The owner disposes first; work started here could not finish. The presence reporter may outlive the
// connection.
HomeConnection::~HomeConnection() {
    m_tunnel->setOnEngineExit({});
    m_presence->setRatesListener({});
}

void HomeConnection::watchEngine() {
    // The tunnel may still hold an earlier copy of the handler after it is cleared.
    m_tunnel->setOnEngineExit([self = QPointer<HomeConnection>(this)] {
        if (self)
            self->onEngineExit();
    });
}

// Silences the sources that could start new work: the keeper, the engine and rates callbacks, and
// the timers. Operations already waiting are not stopped here; they find out from their guards
// when they resume. The tunnel itself is left as it is.
void HomeConnection::dispose() {
    endRecovery();
    m_tunnel->setOnEngineExit({});
    m_presence->setRatesListener({});
    m_failover.disarm();
    m_reconnectDebounce.stop();
    m_session.stopTicker();
}

KivEndpoint HomeConnection::endpointOf(const KivProfile& profile) const {
    return profile.endpointById(m_hooks.selectedEndpointId(), false);
}

void HomeConnection::show(VpnUiState state, const QString& status, const QString& detail) {
    m_line.show(state, status, detail);
    m_hooks.redraw();
}

QCoro::Task<> HomeConnection::connectVpn(bool fromFailover) {
    if (!m_hooks.profile())
        co_return;
    // Raised before the guard is taken: guards of earlier operations now count as overtaken, while
    // this one belongs to the new generation. Swapping the two would make this connect overtake
    // itself.
    ++m_connectGen;
    endRecovery();
    const Guard guard(*this);
    // A connect that comes from a taken offer does not lift the block on further offers; only one
    // started anew does.
    if (!fromFailover)
        m_failover.allowAgain();
    qCInfo(lcUi) << (fromFailover ? "connect on another server" : "connect");
    clearFailoverUi();
    m_reconnectDebounce.stop();
    show(VpnUiState::Connecting, texts::connecting, QString());
    m_desktop.syncTray();
    // C++ forbids co_await inside a catch handler, so the exception is carried out as a value and
    // the teardown in failAttempt is awaited after it.
    const std::exception_ptr failure = co_await caughtFailure(attemptConnect(guard, fromFailover));
    if (failure && guard.alive())
        co_await failAttempt(guard, failure);
}

QCoro::Task<> HomeConnection::attemptConnect(Guard guard, bool fromFailover) {
    const KivProfile profile = co_await m_hooks.refreshProfile();
    if (!guard.current())
        co_return;
    const QStringList domains = RoutingRules::routeDomains(m_hooks.routing(), profile);
    // With nothing to route there is no point in starting the engine. This ends as a normal return
    // rather than an exception, so failAttempt does not run and no teardown follows.
    if (!RoutingRules::hasWhitelistTraffic(m_hooks.routing(), profile)) {
        clearFailoverUi();
        show(VpnUiState::Failed, texts::noConnection, texts::addAlwaysRoutes);
        m_desktop.syncTray();
        m_hooks.showMessage(texts::addAlwaysRoutes);
        co_return;
    }
    // Armed only now because the offer needs the fetched profile. The time it measures therefore
    // leaves out the profile fetch but includes the wait for a recovery's restart below.
    scheduleFailoverOffer(guard, profile);
    co_await waitForRecoveryRestart();
    if (!guard.current())
        co_return;
    co_await startTunnel(profile, domains);
    // The start may succeed after the user has cancelled or another operation has taken over.
    // Nobody would then show this tunnel as connected, so the attempt takes down what it brought
    // up and leaves the screen alone.
    if (!guard.current()) {
        if (guard.alive())
            co_await teardownTunnel();
        co_return;
    }
    showTunnelUp(profile, fromFailover);
    keepSession(profile);
}

// keepSessionStart decides whether this counts as the same session. A reconnect, a taken failover
// offer and a recovery pass true, so clock and rates go on; a plain connect passes false, and
// clearing the rates makes its first reading redraw the screen at once. Presence is started again
// each time because teardownTunnel and sessionLost stop it.
void HomeConnection::showTunnelUp(const KivProfile& profile, bool keepSessionStart) {
    qCInfo(lcUi).noquote() << "connected through server" << endpointOf(profile).id;
    clearFailoverUi();
    show(VpnUiState::Connected, texts::connected, endpointOf(profile).title);
    m_session.markConnected(keepSessionStart);
    if (!keepSessionStart)
        m_rates.reset();
    if (const std::optional<KivProfile>& current = m_hooks.profile())
        m_presence->start(current->code, m_hooks.deviceId());
    m_desktop.refreshTray();
}

QCoro::Task<> HomeConnection::failAttempt(Guard guard, std::exception_ptr failure) {
    clearFailoverUi();
    // A failing teardown is swallowed so that the user sees why the connect failed, not why the
    // clearing up did.
    QCoro::Task<> teardown = teardownTunnel();
    co_await ignoringFailure(std::move(teardown));
    if (!guard.current())
        co_return;
    const QString text = failureText(failure);
    qCWarning(lcUi).noquote() << "connect failed (" + failureKindName(failure) + "):" << text;
    show(VpnUiState::Failed, texts::noConnection, text);
    clearSession();
    m_desktop.refreshTray();
    m_hooks.showMessage(text);
}

// The new generation is what ends the running attempt: it sees at its next check that it was
// overtaken. Idle is shown before the teardown, so the screen answers at once however long the
// stop takes.
QCoro::Task<> HomeConnection::cancelConnect() {
    ++m_connectGen;
    endRecovery();
    const Guard guard(*this);
    clearFailoverUi();
    if (!isAttached())
        co_return;
    qCInfo(lcUi) << "connect cancelled";
    show(VpnUiState::Idle, texts::notConnected, texts::cancelled);
    clearSession();
    co_await teardownTunnel(false);
    if (guard.latest())
        m_desktop.refreshTray();
}

QCoro::Task<> HomeConnection::disconnectVpn() {
    ++m_connectGen;
    endRecovery();
    const Guard guard(*this);
    clearFailoverUi();
    m_failover.allowAgain();
    if (!isAttached())
        co_return;
    qCInfo(lcUi) << "disconnect";
    m_disconnecting = true;
    m_zombieVpn = false;
    m_zombieDismissed = false;
    show(VpnUiState::Connecting, texts::disconnecting, QString());
    // The tray only shows the state: a tray that fails must not keep the tunnel up.
    co_await ignoringFailure(m_desktop.syncTrayAwait());
    if (!guard.alive())
        co_return;
    clearSession();
    const std::exception_ptr failure = co_await caughtFailure(teardownTunnel(false));
    if (!guard.alive())
        co_return;
    // Cleared before the check for a newer operation. An overtaken disconnect returns just below,
    // and the flag would otherwise stay set with nobody left to clear it.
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
        m_hooks.showMessage(text);
}

QCoro::Task<> HomeConnection::reconnect() {
    co_await m_reconnects.run();
}

// Does nothing only if the screen shows neither Connected nor Connecting and no engine runs. For
// example, Idle with a stopped engine is left alone, whereas Failed with an engine still running
// is reconnected.
QCoro::Task<> HomeConnection::reconnectIfNeeded() {
    if (!m_hooks.profile())
        co_return;
    if (state() != VpnUiState::Connected && state() != VpnUiState::Connecting && !m_tunnel->isRunning())
        co_return;
    // Copied, not referenced: the controller may replace its profile while this coroutine waits,
    // and the whole reconnect has to work with one and the same profile.
    const KivProfile profile = *m_hooks.profile();
    const QStringList domains = RoutingRules::routeDomains(m_hooks.routing(), profile);
    ++m_connectGen;
    endRecovery();
    const Guard guard(*this);
    clearFailoverUi();
    co_await waitForRecoveryRestart();
    if (!guard.latest())
        co_return;
    // The changed choices may leave nothing to route. The old tunnel still has to go down, since
    // it would otherwise keep running with the former routes.
    if (!RoutingRules::hasWhitelistTraffic(m_hooks.routing(), profile)) {
        co_await teardownTunnel();
        if (guard.current()) {
            show(VpnUiState::Failed, texts::noConnection, texts::noAlwaysRoutes);
            m_desktop.syncTray();
        }
        co_return;
    }
    if (!isAttached())
        co_return;
    qCInfo(lcUi) << "reconnecting with changed settings";
    // Hands the line its own detail back, so the server title stays visible while reconnecting.
    // show() takes it by reference and assigns it to itself, which leaves the text unchanged.
    show(VpnUiState::Connecting, texts::reconnecting, m_line.detail);
    m_desktop.syncTray();
    scheduleFailoverOffer(guard, profile);
    const std::exception_ptr failure = co_await caughtFailure(attemptReconnect(guard, profile, domains));
    if (failure && guard.alive())
        co_await failAttempt(guard, failure);
}

// Guard, profile and domains come by value so that they live in this coroutine's own frame across
// the waits. The old tunnel must be down before the new start; if that stop throws, nothing is
// started and the caller handles the failure.
QCoro::Task<> HomeConnection::attemptReconnect(Guard guard, KivProfile profile, QStringList domains) {
    co_await teardownTunnel();
    if (!guard.latest())
        co_return;
    co_await startTunnel(profile, domains);
    if (!guard.alive())
        co_return;
    if (!guard.current()) {
        co_await teardownTunnel();
        co_return;
    }
    showTunnelUp(profile, true);
    keepSession(profile);
}

// A failure is both shown here and thrown on, so callers must expect an exception. An overtaken
// reset ends quietly even if it failed. While m_resetting is set, further calls return at once.
QCoro::Task<> HomeConnection::emergencyReset(bool fromBanner) {
    if (m_resetting)
        co_return;
    ++m_connectGen;
    endRecovery();
    const Guard guard(*this);
    m_reconnectDebounce.stop();
    clearFailoverUi();
    if (isAttached()) {
        m_resetting = true;
        show(VpnUiState::Connecting, texts::resetting, QString());
        m_desktop.syncTray();
    }
    const std::exception_ptr failure = co_await caughtFailure(m_tunnel->emergencyReset());
    if (!guard.alive())
        co_return;
    // Reset ahead of the overtaken check, because a flag left set would turn every later emergency
    // reset away at the top.
    m_resetting = false;
    if (!guard.current())
        co_return;
    if (!failure) {
        qCInfo(lcUi) << "emergency reset done";
        m_zombieVpn = false;
        m_zombieDismissed = false;
        show(VpnUiState::Idle, texts::notConnected, texts::vpnReset);
        m_desktop.syncTray();
        if (!fromBanner)
            m_hooks.showMessage(texts::vpnReset);
        co_return;
    }
    const QString text = failureText(failure);
    qCWarning(lcUi).noquote() << "emergency reset failed (" + failureKindName(failure) + "):" << text;
    // A failed reset raises the banner again even if the user had hidden an earlier one.
    m_zombieVpn = true;
    m_zombieDismissed = false;
    show(VpnUiState::Failed, texts::noConnection, text);
    // The tray would otherwise keep showing the reset as running.
    m_desktop.syncTray();
    m_hooks.showMessage(text.contains(texts::lastResortNamed) ? text : text + texts::resetHint);
    std::rethrow_exception(failure);
}

// Hides the banner only; m_zombieVpn stays set until a disconnect starts or a reset succeeds.
void HomeConnection::hideZombieBanner() {
    m_zombieDismissed = true;
    m_hooks.redraw();
}

QCoro::Task<std::optional<QString>> HomeConnection::endForKeyChange() {
    ++m_connectGen;
    endRecovery();
    const Guard guard(*this);
    clearFailoverUi();
    // The failure is kept as text instead of being thrown, so the session and the engine document
    // are removed even when the tunnel did not stop properly.
    const std::exception_ptr failure = co_await caughtFailure(teardownTunnel());
    std::optional<QString> failureShown;
    if (failure)
        failureShown = failureText(failure);
    if (!guard.alive())
        co_return failureShown;
    clearSession();
    m_tunnel->removeDocument();
    co_return failureShown;
}

// An engine that ends during Connecting is ignored, since the operation that set this state
// reports its own outcome; a recovery shows Connecting too. In a kept, connected session the
// keeper takes over. Otherwise the session ends here: as a failure if it was connected, as plain
// Idle if not.
void HomeConnection::onEngineExit() {
    if (!isAttached() || state() == VpnUiState::Connecting)
        return;
    if (state() == VpnUiState::Connected && m_keeper.keeping()) {
        m_keeper.engineEnded(texts::engine::engineEnded(m_tunnel->recentEngineOutput()));
        return;
    }
    spawn(m_presence->stop(true), QStringLiteral("presence stop"));
    const bool wasConnected = state() == VpnUiState::Connected;
    qCInfo(lcUi) << "the engine ended by itself" << (wasConnected ? "while connected" : "while idle");
    if (wasConnected)
        show(VpnUiState::Failed, texts::noConnection, texts::tunnelFell);
    else
        show(VpnUiState::Idle, texts::disconnected, texts::tunnelStopped);
    clearSession();
    m_desktop.refreshTray();
    if (wasConnected && isAttached())
        m_hooks.showMessage(texts::tunnelStoppedPressConnect);
}

// A reading that arrives after the session ended (it was under way) is dropped. The first of a session
// shows at once; later ones wait for the clock's next tick, so the clock and the rates change in one
// frame a second rather than two. Hidden, the screen is not redrawn for it: showing the window again
// redraws it with the clock.
void HomeConnection::showRates(TrafficRates rates) {
    if (!isAttached() || state() != VpnUiState::Connected)
        return;
    const bool first = !m_rates;
    m_rates = rates;
    if (first && m_session.shown())
        m_hooks.redraw();
}

// The caller must keep profile and domains alive until the task has finished. Both callers hold
// them in their own coroutine frames and await the task directly.
QCoro::Task<> HomeConnection::startTunnel(const KivProfile& profile, const QStringList& domains) {
    // Named first: g++ 12 mishandles temporaries that live across a suspension.
    const KivEndpoint endpoint = endpointOf(profile);
    const RoutingState& routing = m_hooks.routing();
    const OrderedStringSet presets = RoutingRules::routingPresetsForConfig(routing);
    const ProxyMode mode = routing.mode;
    co_await m_tunnel->start(domains, endpoint, mode, presets);
}

// The presence stop is spawned rather than awaited, so whoever waits for the teardown does not
// also wait for the final report. Callers that only want the tunnel gone, such as cancel and
// disconnect, pass false; those about to start another keep the default.
QCoro::Task<> HomeConnection::teardownTunnel(bool waitUntilIdle) {
    const Guard guard(*this);
    co_await m_tunnel->stop(waitUntilIdle);
    if (guard.alive())
        spawn(m_presence->stop(true), QStringLiteral("presence stop"));
}

// The condition holds its own copy of the guard, so the offer appears only if this very attempt is
// still the newest and still connecting. The selected server is looked up when asked for, not when
// the offer is armed.
void HomeConnection::scheduleFailoverOffer(const Guard& attempt, const KivProfile& profile) {
    m_failover.arm([this, attempt] { return attempt.current() && state() == VpnUiState::Connecting; },
                   profile, [this] { return m_hooks.selectedEndpointId(); });
}

void HomeConnection::clearFailoverUi() {
    if (m_failover.clear() && isAttached())
        m_hooks.redraw();
}

void HomeConnection::dismissFailoverOffer() {
    m_failover.dismiss();
    m_hooks.redraw();
}

QCoro::Task<> HomeConnection::takeFailoverOffer() {
    const std::optional<KivEndpoint> taken = m_failover.take();
    if (!taken)
        co_return;
    // Selected before connecting because endpointOf reads the selection. The generation then rises
    // twice: from 4, say, to 5 here, which overtakes the hanging attempt before its tunnel is
    // stopped, and to 6 in connectVpn.
    m_hooks.selectEndpoint(taken->id);
    ++m_connectGen;
    endRecovery();
    // A teardown that fails leaves the next start to clear up; the attempt on the new server decides what
    // the screen shows.
    const Guard guard(*this);
    co_await ignoringFailure(teardownTunnel());
    if (guard.attached())
        co_await connectVpn(true);
}

// --- A lost session brought back ---

SessionKeeper::Hooks HomeConnection::keeperHooks() {
    SessionKeeper::Hooks hooks;
    hooks.restart = [this](KivEndpoint server) { return restartForRecovery(std::move(server)); };
    hooks.probe = [this] { return m_tunnel->probeHealth(m_timing.recovery.probe); };
    hooks.measure = [this](QList<KivEndpoint> servers) { return m_hooks.measure(std::move(servers)); };
    hooks.lost = [this](const QString& reason) { sessionLost(reason); };
    hooks.progress = [this](const QString& detail) {
        if (isAttached())
            show(VpnUiState::Connecting, texts::recovering, detail);
    };
    hooks.recovered = [this](const KivEndpoint& server, const std::optional<KivEndpoint>& replaced) {
        sessionRecovered(server, replaced);
    };
    hooks.gaveUp = [this](const QString& failure) { recoveryGaveUp(failure); };
    return hooks;
}

// A recoveryEnabled hook that was not supplied counts as switched off. The keeper receives the
// profile's normal servers and, separately, the one now in use.
void HomeConnection::keepSession(const KivProfile& profile) {
    if (!m_hooks.recoveryEnabled || !m_hooks.recoveryEnabled())
        return;
    const std::vector<KivEndpoint> normal = profile.normalEndpoints();
    m_keeper.keep(QList<KivEndpoint>(normal.begin(), normal.end()), endpointOf(profile));
}

void HomeConnection::recoveryEnabledChanged() {
    const bool enabled = m_hooks.recoveryEnabled && m_hooks.recoveryEnabled();
    if (!enabled) {
        // Switching off during a recovery lets that recovery run to its end; only a session that
        // is merely being watched is released at once.
        if (!m_keeper.recovering())
            endRecovery();
        return;
    }
    if (state() == VpnUiState::Connected && !m_keeper.keeping())
        if (const std::optional<KivProfile>& profile = m_hooks.profile())
            keepSession(*profile);
}

QCoro::Task<> HomeConnection::waitForRecoveryRestart() {
    // The local copy keeps the latch alive if another restart replaces the member during the wait.
    // The member is not cleared afterwards: a finished restart leaves an opened latch behind,
    // which holds nobody up.
    if (const std::shared_ptr<CompletionLatch> underWay = m_restartUnderWay)
        co_await underWay->wait();
}

// The recovery owns the screen from here, as a connect would: whatever the user does next takes over.
void HomeConnection::sessionLost(const QString& reason) {
    if (!isAttached())
        return;
    // Overtakes whatever was waiting, but leaves out the endRecovery() that usually follows, since
    // that would release the keeper whose recovery is just beginning.
    ++m_connectGen;
    qCWarning(lcUi).noquote() << "the session was lost; recovering:" << reason;
    clearFailoverUi();
    m_reconnectDebounce.stop();
    spawn(m_presence->stop(true), QStringLiteral("presence stop"));
    show(VpnUiState::Connecting, texts::recovering, reason);
    m_desktop.refreshTray();
}

QCoro::Task<> HomeConnection::restartForRecovery(KivEndpoint server) {
    const Guard guard(*this);
    // A shared_ptr made from a null pointer still runs its deleter, so `ended` below opens the
    // latch when this coroutine's locals are destroyed, whether it returns or throws.
    const auto underWay = std::make_shared<CompletionLatch>();
    m_restartUnderWay = underWay;
    // Opened however the restart ends, so a connect waiting for it goes on.
    const std::shared_ptr<void> ended(nullptr, [underWay](void*) { underWay->open(); });
    const std::optional<KivProfile>& loaded = m_hooks.profile();
    if (!loaded)
        throw StateFailure(texts::noProfile);
    const QStringList domains = RoutingRules::routeDomains(m_hooks.routing(), *loaded);
    const OrderedStringSet presets = RoutingRules::routingPresetsForConfig(m_hooks.routing());
    const ProxyMode mode = m_hooks.routing().mode;
    // Stored instead of handled in the catch block, where co_await is not allowed. The overtaken
    // check also has to follow success and failure alike; an overtaken restart drops its failure.
    std::exception_ptr failure;
    try {
        co_await m_tunnel->restartOnce(domains, server, mode, presets);
    } catch (...) {
        failure = std::current_exception();
    }
    // Overtaken meanwhile: what was started goes down before anything else brings a tunnel up.
    if (!guard.current()) {
        // Awaited, not spawned: the latch opens only when this coroutine ends, so a connect held
        // in waitForRecoveryRestart starts its tunnel after this stop is over.
        if (guard.alive())
            co_await ignoringFailure(teardownTunnel(false));
        co_return;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void HomeConnection::sessionRecovered(const KivEndpoint& server, const std::optional<KivEndpoint>& replaced) {
    const std::optional<KivProfile>& profile = m_hooks.profile();
    if (!isAttached() || !profile)
        return;
    // The selection has to change before showTunnelUp, which takes the server title from it. A
    // session that came back on its old server returns without a message.
    if (replaced) {
        // As a taken failover offer: the server is remembered and the session clock goes on.
        m_hooks.selectEndpoint(server.id);
        const QString moved = texts::serverReplaced(replaced->title, server.title);
        m_hooks.showMessage(moved);
        notifyWhileHidden(moved, m_lastMoveNotice);
    }
    showTunnelUp(*profile, true);
}

// Reached when the keeper has given up. The teardown is spawned and its failure ignored, so the
// reason for the loss stays on screen.
void HomeConnection::recoveryGaveUp(const QString& failure) {
    if (!isAttached())
        return;
    qCWarning(lcUi).noquote() << "the session could not be brought back:" << failure;
    show(VpnUiState::Failed, texts::noConnection, failure);
    clearSession();
    // A server that came up without answering holds an engine still.
    spawn(ignoringFailure(teardownTunnel(false)), QStringLiteral("tunnel stop"));
    m_desktop.refreshTray();
    m_hooks.showMessage(failure);
    notifyWhileHidden(texts::sessionLostNotice + failure, m_lastLostNotice);
}

// Each kind has its own timestamp, so a move notice does not hold back a loss notice. With a
// spacing of 60000 ms, a notice at 10:00:00 suppresses one at 10:00:59 but not one at 10:01:00.
// The time is noted only if the desktop did show the notice, so a call made while the window is
// visible does not use up the spacing.
void HomeConnection::notifyWhileHidden(const QString& text, std::optional<QDateTime>& lastOfItsKind) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (lastOfItsKind && lastOfItsKind->msecsTo(now) < m_timing.notificationSpacing.count())
        return;
    if (m_desktop.notifyWhileHidden(QStringLiteral("Kiv"), text))
        lastOfItsKind = now;
}
