#pragma once

#include "app/access_key_store.h"
#include "app/exclusive_runner.h"
#include "app/failover.h"
#include "app/home_desktop.h"
#include "app/home_page_timing.h"
#include "app/home_page_ui.h"
#include "app/home_seams.h"
#include "app/home_view.h"
#include "app/key_input.h"
#include "app/link_keys.h"
#include "app/operation_guard.h"
#include "app/property_announcer.h"
#include "app/secret_store.h"
#include "app/session_clock.h"
#include "core/completion_latch.h"
#include "model/kiv_profile.h"
#include "model/routing_state.h"
#include "model/vpn_ui_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppWindow;
class KivThemeController;
class PreferenceStore;
class HomePageState;

// What the controller drives and owns, and the screen-side seams it asks.
struct HomePageParts {
    std::unique_ptr<HomeService> api;
    std::unique_ptr<HomeTunnel> tunnel;
    std::unique_ptr<HomePresence> presence;
    std::unique_ptr<SecretStore> secrets;
    DeepLinkSource* links = nullptr;
    KivThemeController* theme = nullptr;
    // The main window; absent in tests that do not close it.
    AppWindow* window = nullptr;
    // Ends the application; called once an exit's stop sequence is over.
    std::function<void()> quit;
    // Builds the tray once attached; absent where the desktop has none.
    std::function<std::unique_ptr<HomeTray>(HomePageState&)> makeTray;
};

// The application's life-cycle changes the controller cares about.
enum class AppLifecycleState { active, inactive, detached };

// The connection controller behind the main screen: holds the profile, the routing choices and the
// selected server, drives the tunnel, keeps the connection state every view shows, runs the session clock
// and presence reporting, and handles the settings page's requests. Its collaborators own the failover
// offer (FailoverOffer), the tray, window close and exit (HomeDesktop), where a key comes from (KeyInput)
// and keys that arrive by link (LinkKeys).
//
// Everything runs on one event loop. Operations that wait re-check, when they resume, that the controller
// is still attached (between attach() and dispose()) and, where it matters, that no newer operation has
// taken over (the connect generation); an overtaken operation ends without touching what the screen shows.
class HomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The connection controller is the application's.")
    Q_PROPERTY(int state READ stateIndex NOTIFY stateChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(bool booting READ booting NOTIFY bootingChanged)
    Q_PROPERTY(bool loggingIn READ loggingIn NOTIFY loggingInChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY hasProfileChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString serverTitle READ serverTitle NOTIFY serverTitleChanged)
    Q_PROPERTY(QString sessionLabel READ sessionLabel NOTIFY sessionLabelChanged)
    Q_PROPERTY(bool hasFailoverOffer READ hasFailoverOffer NOTIFY hasFailoverOfferChanged)
    Q_PROPERTY(QString failoverOfferTitle READ failoverOfferTitle NOTIFY failoverOfferTitleChanged)
    Q_PROPERTY(bool zombieVpn READ zombieVpn NOTIFY zombieVpnChanged)
    Q_PROPERTY(bool zombieDismissed READ zombieDismissed NOTIFY zombieDismissedChanged)
    Q_PROPERTY(bool resettingVpn READ resettingVpn NOTIFY resettingVpnChanged)
    Q_PROPERTY(int messageBarMs READ messageBarMs CONSTANT)
    Q_PROPERTY(HomeView::Banner banner READ banner NOTIFY bannerChanged)
    Q_PROPERTY(bool loginError READ loginError NOTIFY loginErrorChanged)
    Q_PROPERTY(bool loginDetailShown READ loginDetailShown NOTIFY loginDetailShownChanged)
    Q_PROPERTY(bool sessionShown READ sessionShown NOTIFY sessionShownChanged)
    Q_PROPERTY(bool failureDetailShown READ failureDetailShown NOTIFY failureDetailShownChanged)

public:
    using Timing = HomePageTiming;

    HomePageState(PreferenceStore& prefs, HomePageParts parts, Timing timing = {}, QObject* parent = nullptr);
    ~HomePageState() override;

    // The screen registers itself once loaded; without one, the operations that need it do nothing.
    void setUi(HomePageUi* ui) {
        _ui = ui;
        m_desktop.setUi(ui);
        m_keyInput.setUi(ui);
        m_linkKeys.setUi(ui);
    }

    void attach();
    void dispose();
    void onLifecycleChange(AppLifecycleState state);
    // Completes once the last stop of the run (started by exit or by dispose) has ended, so the process can
    // end after it.
    QCoro::Task<> waitUntilStopped() { return m_desktop.waitUntilStopped(); }

    // What the screen reads.
    int stateIndex() const { return static_cast<int>(_state); }
    VpnUiState state() const { return _state; }
    QString status() const { return _status; }
    QString detail() const { return _detail; }
    bool booting() const { return _booting; }
    bool loggingIn() const { return _loggingIn; }
    bool hasProfile() const { return _profile.has_value(); }
    QString serverTitle() const;
    bool hasFailoverOffer() const { return m_failover.offer().has_value(); }
    QString failoverOfferTitle() const { return hasFailoverOffer() ? m_failover.offer()->title : QString(); }
    bool zombieVpn() const { return _zombieVpn; }
    bool zombieDismissed() const { return _zombieDismissed; }
    bool resettingVpn() const { return _resettingVpn; }
    int messageBarMs() const { return static_cast<int>(_timing.messageBar.count()); }
    HomeView::Banner banner() const {
        return HomeView::dueBanner(
            {_zombieVpn, _zombieDismissed, hasProfile(), _booting, hasFailoverOffer()});
    }
    bool loginError() const { return HomeView::statusIsLoginError(_status); }
    bool loginDetailShown() const { return loginError() && !_detail.isEmpty(); }
    // The session clock shows while connected, once it has a time to show.
    bool sessionShown() const { return _state == VpnUiState::connected && !sessionLabel().isEmpty(); }
    bool failureDetailShown() const { return _state == VpnUiState::failed && !_detail.isEmpty(); }

    // What the tray and tests read.
    bool isAttached() const { return _attached; }
    const std::optional<KivProfile>& profile() const { return _profile; }
    const RoutingState& routing() const { return _routing; }
    const std::optional<QString>& selectedEndpointId() const { return _selectedEndpointId; }
    const std::optional<KivEndpoint>& failoverOffer() const { return m_failover.offer(); }
    const std::optional<QDateTime>& sessionStart() const { return _session.start(); }
    quint64 connectGen() const { return _connectGen; }
    bool disconnecting() const { return _disconnecting; }
    bool applyingLink() const { return m_linkKeys.applying(); }
    bool tunnelRunning() const { return _tunnel->isRunning(); }
    QString keyText() const { return _codeController; }

    // The user's actions, as the screen starts them.
    Q_INVOKABLE void pressPower() { _onPowerPressed(); }
    Q_INVOKABLE void takeFailoverOffer();
    Q_INVOKABLE void dismissFailoverOffer() { _onFailoverWait(); }
    Q_INVOKABLE void resetFromBanner();
    Q_INVOKABLE void hideZombieBanner();
    Q_INVOKABLE void addKeyManual();
    Q_INVOKABLE void addKeyFromClipboard();
    Q_INVOKABLE void addKeyViaQr();
    Q_INVOKABLE void openSettings();

    // The operations the tray, the application and tests wait on.
    QCoro::Task<> connectVpn(bool fromFailover = false);
    QCoro::Task<> disconnectVpn();
    // Reconnects with the present choices if a tunnel is up or coming up; one at a time.
    QCoro::Task<> reconnect();
    QCoro::Task<> chooseServer(QString id);
    QCoro::Task<> emergencyReset(bool fromBanner = false);
    QCoro::Task<> login(QString text);
    QCoro::Task<> askForKey();
    QCoro::Task<> keyFromClipboard() { return m_keyInput.keyFromClipboard(); }
    QCoro::Task<> keyFromQr() { return m_keyInput.keyFromQr(); }
    QCoro::Task<> openLink(QUrl uri) { return m_linkKeys.openLink(std::move(uri)); }
    QCoro::Task<> applyLinkCode(QString code) { return m_linkKeys.applyLinkCode(std::move(code)); }
    QCoro::Task<> changeRouting(RoutingState state);
    QCoro::Task<RoutingState> restoreFromServer();
    QCoro::Task<> removeKey();
    QCoro::Task<> onCloseRequest() { return m_desktop.onCloseRequest(); }
    QCoro::Task<> hideToTray() { return m_desktop.hideToTray(); }
    QCoro::Task<> exitApp() { return m_desktop.exitApp(); }

    QString displayName() const;
    QString sessionLabel() const { return _session.label(); }
    // Made on first use and kept in the preferences.
    QString deviceId();

Q_SIGNALS:
    // Each emitted only when its property's value has changed.
    void stateChanged();
    void statusChanged();
    void detailChanged();
    void bootingChanged();
    void loggingInChanged();
    void hasProfileChanged();
    void displayNameChanged();
    void serverTitleChanged();
    void sessionLabelChanged();
    void hasFailoverOfferChanged();
    void failoverOfferTitleChanged();
    void zombieVpnChanged();
    void zombieDismissedChanged();
    void resettingVpnChanged();
    void bannerChanged();
    void loginErrorChanged();
    void loginDetailShownChanged();
    void sessionShownChanged();
    void failureDetailShownChanged();
    // A transient message for the bar at the bottom of the window.
    void messageBar(const QString& text);

private:
    // Connection.
    void _onPowerPressed();
    QCoro::Task<> _cancelConnect();
    void _scheduleReconnect();
    QCoro::Task<> _reconnectIfNeeded();
    QCoro::Task<> _onFailoverTry();
    void _onFailoverWait();
    void _onEngineExit();

    // Profile and selection.
    QCoro::Task<> _bootstrap();
    QCoro::Task<> _fetchProfile(QString code);
    QCoro::Task<KivProfile> _refreshProfileKeepingPrefs();
    void _ensureEndpointSelection(const KivProfile& profile);
    KivEndpoint _endpointOf(const KivProfile& profile) const;
    QStringList _routeDomains(const KivProfile& profile) const;
    OrderedStringSet _routingPresetsForConfig() const;
    bool _hasWhitelistTraffic(const KivProfile& profile) const;

    // Tunnel and session.
    QCoro::Task<> _startTunnel(const KivProfile& profile, const QStringList& domains);
    QCoro::Task<> _teardownTunnel(bool waitUntilIdle = true);
    void _markSessionConnected(bool keepStart);
    void _clearSessionTimer();
    void _startPresence();

    // Failover offer.
    void _scheduleFailoverOffer(OperationGuard<HomePageState> attempt, const KivProfile& profile);
    void _clearFailoverUi();

    // The settings page.
    QCoro::Task<> _openSettings();

    void _redraw() { _announcer.announceChanges(); }
    void _show(VpnUiState state, const QString& status, const QString& detail);
    void _showMessage(const QString& text) { Q_EMIT messageBar(text); }
    // A fetched profile is taken into use only with a server to connect to; throws otherwise.
    static void _checkUsable(const KivProfile& profile);
    void _showTunnelUp(const KivProfile& profile, bool keepSessionStart);
    using Guard = OperationGuard<HomePageState>;
    HomeDesktop::Parts desktopParts(HomePageParts& parts);
    LinkKeys::Hooks linkHooks();
    // Before another key: the tunnel down and what belongs to the key in use forgotten.
    QCoro::Task<> leaveKey();
    // The steps of a connect and of a reconnect whose failures go to _failAttempt.
    QCoro::Task<> _attemptConnect(Guard guard, bool fromFailover);
    QCoro::Task<> _attemptReconnect(Guard guard, KivProfile profile, QStringList domains);
    QCoro::Task<> _failAttempt(Guard guard, std::exception_ptr failure);

    PreferenceStore& _prefs;
    std::unique_ptr<HomeService> _api;
    // Shared with the last stop of the run, which may outlive the controller by its time limits.
    std::shared_ptr<HomeTunnel> _tunnel;
    std::shared_ptr<HomePresence> _presence;
    std::unique_ptr<SecretStore> _secrets;
    AccessKeyStore _keys;
    KivThemeController* _theme;
    HomePageUi* _ui = nullptr;
    const Timing _timing;

    bool _attached = false;
    QString _codeController; // the key field's text
    QString _status;
    QString _detail;
    std::optional<KivProfile> _profile;
    RoutingState _routing;
    std::optional<QString> _selectedEndpointId;
    bool _loggingIn = false;
    bool _booting = true;
    // Opens once start-up has ended, or the controller was detached before it did.
    CompletionLatch _startUpOver;
    VpnUiState _state = VpnUiState::idle;
    quint64 _connectGen = 0;
    FailoverOffer m_failover;
    QTimer _reconnectDebounce;
    bool _zombieVpn = false;
    bool _zombieDismissed = false;
    bool _resettingVpn = false;
    SessionClock _session;
    bool _disconnecting = false;
    // After the fields their hooks use, before the runner, whose last operations may still reach the tray.
    HomeDesktop m_desktop;
    KeyInput m_keyInput;
    LinkKeys m_linkKeys;
    // After every field a property reads.
    PropertyAnnouncer _announcer{*this};
    // Last: its destruction resumes the operations waiting on a reconnect, and those may still reach the
    // tray and the rest of the controller.
    ExclusiveRunner _reconnects;
};
