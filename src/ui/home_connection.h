#pragma once

#include "core/completion_latch.h"
#include "engine/session_keeper.h"
#include "model/kiv_profile.h"
#include "model/routing_state.h"
#include "model/vpn_ui_state.h"
#include "ui/exclusive_runner.h"
#include "ui/failover.h"
#include "ui/home_page_timing.h"
#include "ui/home_seams.h"
#include "ui/operation_guard.h"
#include "ui/session_clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class HomeDesktop;
class SystemEvents;

// What the main screen says about the connection. The controller owns it; the connection writes it too.
struct HomeStatusLine {
    VpnUiState state = VpnUiState::Idle;
    QString status;
    QString detail;
    // Set by a login that failed or found no key: the status and its detail then read as errors.
    bool loginError = false;

    void show(VpnUiState newState, const QString& newStatus, const QString& newDetail) {
        state = newState;
        status = newStatus;
        detail = newDetail;
        loginError = false;
    }
};

// The main screen's connection: connect, cancel, disconnect, the reconnect after routing changes, the
// failover offer while a start hangs, the emergency reset, the engine ending by itself, the recovery of a
// session that was lost (the session keeper decides, the connection restarts the tunnel and shows it), and
// the session clock and presence reporting of a connected tunnel. The controller keeps the profile, the
// routing choices and the selected server; the connection reads them through its hooks when an attempt
// starts.
//
// Operations that wait re-check, when they resume, that the connection is still attached and, where it
// matters, that no newer attempt has taken over (the connect generation); an overtaken operation ends
// without touching what the screen shows.
class HomeConnection : public QObject {
public:
    struct Hooks {
        std::function<bool()> attached;
        std::function<const std::optional<KivProfile>&()> profile;
        // The profile fetched afresh for a connect, the routing choices carried over to it.
        std::function<QCoro::Task<KivProfile>()> refreshProfile;
        std::function<const RoutingState&()> routing;
        std::function<const std::optional<QString>&()> selectedEndpointId;
        // Selects and remembers a server: the one a taken failover offer names.
        std::function<void(const QString&)> selectEndpoint;
        std::function<QString()> deviceId;
        // Something the screen shows has changed.
        std::function<void()> redraw;
        std::function<void(const QString&)> showMessage;
        // Whether a lost session is brought back (the settings switch); off, the engine ending by itself
        // fails the session.
        std::function<bool()> recoveryEnabled;
        // The servers' connect times, for the order in which a recovery tries them.
        std::function<QCoro::Task<SessionKeeper::Latencies>(QList<KivEndpoint>)> measure;
    };
    struct Parts {
        // Shared with the last stop of the run, which may outlive the controller by its time limits.
        std::shared_ptr<HomeTunnel> tunnel;
        std::shared_ptr<HomePresence> presence;
        // Shows the connection's state in the tray.
        HomeDesktop* desktop = nullptr;
        HomeStatusLine* line = nullptr;
        // Wake-ups and the network's comings and goings, which a kept session checks itself after.
        SystemEvents* events = nullptr;
    };

    HomeConnection(Parts parts, Hooks hooks, const HomePageTiming& timing);
    ~HomeConnection() override;

    // From attach: reacts to the engine ending by itself.
    void watchEngine();
    // The controller detaches: no timer fires any more and the engine's end is no longer watched.
    void dispose();

    bool isAttached() const { return m_hooks.attached(); }
    quint64 connectGen() const { return m_connectGen; }
    bool disconnecting() const { return m_disconnecting; }
    bool resetting() const { return m_resetting; }
    bool zombieVpn() const { return m_zombieVpn; }
    bool zombieDismissed() const { return m_zombieDismissed; }
    const std::optional<KivEndpoint>& failoverOffer() const { return m_failover.offer(); }
    const std::optional<QDateTime>& sessionStart() const { return m_session.start(); }
    QString sessionLabel() const { return m_session.label(); }
    // The engine's latest rates in this session; none before the first reading.
    const std::optional<TrafficRates>& rates() const { return m_rates; }
    bool tunnelRunning() const { return m_tunnel->isRunning(); }
    // The server a connect would use with this profile.
    KivEndpoint endpointOf(const KivProfile& profile) const;

    QCoro::Task<> connectVpn(bool fromFailover = false);
    QCoro::Task<> cancelConnect();
    QCoro::Task<> disconnectVpn();
    // Reconnects with the present choices if a tunnel is up or coming up; one at a time.
    QCoro::Task<> reconnect();
    // A reconnect once the choices have stopped changing for a moment.
    void scheduleReconnect() { m_reconnectDebounce.start(); }
    QCoro::Task<> emergencyReset(bool fromBanner = false);
    QCoro::Task<> takeFailoverOffer();
    void dismissFailoverOffer();
    // A connect the user starts anew may be offered another server again.
    void allowFailoverAgain() { m_failover.allowAgain(); }
    void hideZombieBanner();
    // Before another key: any attempt overtaken, the tunnel down, the session and the engine document (it
    // holds the old key's server credentials) gone. Gives the text of the teardown's failure, if it failed,
    // for the caller to show once the key has changed.
    QCoro::Task<std::optional<QString>> endForKeyChange();
    // Stops the session clock and forgets the session's start and rates.
    void clearSession() {
        m_session.clear();
        m_rates.reset();
    }
    // The session clock ticks only while the window shows it.
    void setClockShown(bool shown) { m_session.setShown(shown); }
    // The recovery switch changed: a connected session is kept from now on, or no longer.
    void recoveryEnabledChanged();
    bool recovering() const { return m_keeper.recovering(); }

private:
    using Guard = OperationGuard<HomeConnection>;

    QCoro::Task<> attemptConnect(Guard guard, bool fromFailover);
    QCoro::Task<> reconnectIfNeeded();
    QCoro::Task<> attemptReconnect(Guard guard, KivProfile profile, QStringList domains);
    // A connect or reconnect failed: the tunnel goes down before the failure shows, unless a newer
    // operation owns the screen by then.
    QCoro::Task<> failAttempt(Guard guard, std::exception_ptr failure);
    QCoro::Task<> startTunnel(const KivProfile& profile, const QStringList& domains);
    QCoro::Task<> teardownTunnel(bool waitUntilIdle = true);
    void showTunnelUp(const KivProfile& profile, bool keepSessionStart);
    // A connect or reconnect brought the session up: the keeper watches it, where recovery is on.
    void keepSession(const KivProfile& profile);
    // Ends a running recovery (someone else takes over); a tunnel start must first let a recovery's
    // restart under way end, so the two never overlap.
    void endRecovery() { m_keeper.release(); }
    QCoro::Task<> waitForRecoveryRestart();
    SessionKeeper::Hooks keeperHooks();
    QCoro::Task<> restartForRecovery(KivEndpoint server);
    void sessionLost(const QString& reason);
    void sessionRecovered(const KivEndpoint& server, const std::optional<KivEndpoint>& replaced);
    void recoveryGaveUp(const QString& failure);
    // A system notification while the window is hidden, at most one of a kind per spacing.
    void notifyWhileHidden(const QString& text, std::optional<QDateTime>& lastOfItsKind);
    void onEngineExit();
    void showRates(TrafficRates rates);
    void scheduleFailoverOffer(const Guard& attempt, const KivProfile& profile);
    void clearFailoverUi();
    void show(VpnUiState state, const QString& status, const QString& detail);
    VpnUiState state() const { return m_line.state; }

    std::shared_ptr<HomeTunnel> m_tunnel;
    std::shared_ptr<HomePresence> m_presence;
    HomeDesktop& m_desktop;
    HomeStatusLine& m_line;
    Hooks m_hooks;
    quint64 m_connectGen = 0;
    bool m_disconnecting = false;
    bool m_resetting = false;
    bool m_zombieVpn = false;
    bool m_zombieDismissed = false;
    FailoverOffer m_failover;
    SessionClock m_session;
    std::optional<TrafficRates> m_rates;
    QTimer m_reconnectDebounce;
    const HomePageTiming m_timing;
    SessionKeeper m_keeper;
    // Opens when the recovery's restart under way has ended.
    std::shared_ptr<CompletionLatch> m_restartUnderWay;
    std::optional<QDateTime> m_lastLostNotice;
    std::optional<QDateTime> m_lastMoveNotice;
    // Last: its destruction resumes the operations waiting on a reconnect, and those may still reach the
    // rest of the connection.
    ExclusiveRunner m_reconnects;
};
