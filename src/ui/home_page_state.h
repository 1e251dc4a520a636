#pragma once

#include "core/completion_latch.h"
#include "desktop/autostart_entry.h"
#include "model/kiv_profile.h"
#include "model/routing_state.h"
#include "model/vpn_ui_state.h"
#include "platform/system_events.h"
#include "ui/access_key_store.h"
#include "ui/home_connection.h"
#include "ui/home_desktop.h"
#include "ui/home_page_timing.h"
#include "ui/home_page_ui.h"
#include "ui/home_seams.h"
#include "ui/home_view.h"
#include "ui/key_input.h"
#include "ui/link_keys.h"
#include "ui/operation_guard.h"
#include "ui/property_announcer.h"
#include "ui/rate_label.h"
#include "ui/secret_store.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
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
    // The settings page's latency check; none leaves it out.
    LatencyMeasure measureLatencies;
    // The entry that starts the client at sign-in, for this program; none leaves it alone (a demo).
    std::unique_ptr<AutostartEntry> autostart;
    QString programPath;
    // The client's log file, which the diagnostics report quotes; empty: none.
    QString logPath;
    DeepLinkSource* links = nullptr;
    KivThemeController* theme = nullptr;
    // The main window; absent in tests that do not close it.
    AppWindow* window = nullptr;
    // Ends the application; called once an exit's stop sequence is over.
    std::function<void()> quit;
    // Builds the tray once attached; absent where the desktop has none.
    std::function<std::unique_ptr<HomeTray>(HomePageState&)> makeTray;
    // Wake-ups and the network, which a kept session checks itself after; none: never reported.
    std::unique_ptr<SystemEvents> events;
};

// The application's life-cycle changes the controller cares about.
enum class AppLifecycleState { Active, Inactive, Detached };

// The controller behind the main screen: holds the key, the profile, the routing choices and the selected
// server, keeps what every view shows, and handles the settings page's requests. Its collaborators own
// the connection itself (HomeConnection: connect, disconnect, reconnect, failover, emergency reset, the
// session clock), the tray, window close and exit (HomeDesktop), where a key comes from (KeyInput) and
// keys that arrive by link (LinkKeys).
//
// Everything runs on one event loop. Operations that wait re-check, when they resume, that the controller
// is still attached (between attach() and dispose()); an operation that finds it detached ends without
// touching what the screen shows.
class HomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The connection controller is the application's.")
    Q_PROPERTY(VpnUi::State state READ state NOTIFY stateChanged)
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
    Q_PROPERTY(bool ratesShown READ ratesShown NOTIFY ratesShownChanged)
    Q_PROPERTY(QString downloadRate READ downloadRate NOTIFY downloadRateChanged)
    Q_PROPERTY(QString uploadRate READ uploadRate NOTIFY uploadRateChanged)
    Q_PROPERTY(bool detailShown READ detailShown NOTIFY detailShownChanged)

public:
    using Timing = HomePageTiming;

    HomePageState(PreferenceStore& prefs, HomePageParts parts, const Timing& timing = {},
                  QObject* parent = nullptr);
    ~HomePageState() override;

    // The screen registers itself once loaded; without one, the operations that need it do nothing.
    void setUi(HomePageUi* ui) {
        m_ui = ui;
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
    VpnUiState state() const { return m_line.state; }
    QString status() const { return m_line.status; }
    QString detail() const { return m_line.detail; }
    bool booting() const { return m_booting; }
    bool loggingIn() const { return m_loggingIn; }
    bool hasProfile() const { return m_profile.has_value(); }
    QString serverTitle() const;
    bool hasFailoverOffer() const { return m_connection.failoverOffer().has_value(); }
    QString failoverOfferTitle() const {
        return hasFailoverOffer() ? m_connection.failoverOffer()->title : QString();
    }
    bool zombieVpn() const { return m_connection.zombieVpn(); }
    bool zombieDismissed() const { return m_connection.zombieDismissed(); }
    bool resettingVpn() const { return m_connection.resetting(); }
    int messageBarMs() const { return static_cast<int>(m_timing.messageBar.count()); }
    HomeView::Banner banner() const {
        return HomeView::dueBanner(
            {zombieVpn(), zombieDismissed(), hasProfile(), m_booting, hasFailoverOffer()});
    }
    bool loginError() const { return m_line.loginError; }
    bool loginDetailShown() const { return loginError() && !m_line.detail.isEmpty(); }
    // The session clock shows while connected, once it has a time to show.
    bool sessionShown() const { return state() == VpnUiState::Connected && !sessionLabel().isEmpty(); }
    // The rates show under the clock once the engine has given one.
    bool ratesShown() const { return sessionShown() && m_connection.rates().has_value(); }
    QString downloadRate() const { return ratesShown() ? rateLabel(m_connection.rates()->down) : QString(); }
    QString uploadRate() const { return ratesShown() ? rateLabel(m_connection.rates()->up) : QString(); }
    // Why a connection failed, or why a recovery waits.
    bool detailShown() const;

    // What the tray and tests read.
    bool isAttached() const { return m_attached; }
    const std::optional<KivProfile>& profile() const { return m_profile; }
    const RoutingState& routing() const { return m_routing; }
    const std::optional<QString>& selectedEndpointId() const { return m_selectedEndpointId; }
    const HomeConnection& connection() const { return m_connection; }
    bool applyingLink() const { return m_linkKeys.applying(); }
    QString keyText() const { return m_keyText; }

    // The user's actions, as the screen starts them.
    Q_INVOKABLE void pressPower() { onPowerPressed(); }
    Q_INVOKABLE void takeFailoverOffer();
    Q_INVOKABLE void dismissFailoverOffer() { m_connection.dismissFailoverOffer(); }
    Q_INVOKABLE void resetFromBanner();
    Q_INVOKABLE void hideZombieBanner() { m_connection.hideZombieBanner(); }
    Q_INVOKABLE void addKeyManual();
    Q_INVOKABLE void addKeyFromClipboard();
    Q_INVOKABLE void addKeyViaQr();
    Q_INVOKABLE void openSettings();

    // The operations the tray, the application and tests wait on.
    QCoro::Task<> connectVpn() { return m_connection.connectVpn(); }
    QCoro::Task<> disconnectVpn() { return m_connection.disconnectVpn(); }
    QCoro::Task<> reconnect() { return m_connection.reconnect(); }
    QCoro::Task<> chooseServer(QString id);
    QCoro::Task<> emergencyReset(bool fromBanner = false) { return m_connection.emergencyReset(fromBanner); }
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
    // The report for support, with every secret the controller knows hidden.
    QCoro::Task<QString> diagnosticsReport();

    QString displayName() const;
    QString sessionLabel() const { return m_connection.sessionLabel(); }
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
    void ratesShownChanged();
    void downloadRateChanged();
    void uploadRateChanged();
    void detailShownChanged();
    // A transient message for the bar at the bottom of the window.
    void messageBar(const QString& text);

private:
    void onPowerPressed();

    // Profile and selection.
    QCoro::Task<> bootstrap();
    QCoro::Task<> takeLinksThenConnectAtStart(bool profileFetched);
    QCoro::Task<> fetchProfile(QString code);
    QCoro::Task<KivProfile> refreshProfileKeepingPrefs();
    void ensureEndpointSelection(const KivProfile& profile);
    void selectEndpoint(const QString& id);
    // The sign-in entry made to follow the switch, once the user has set it; false when that failed.
    QCoro::Task<bool> syncAutostart();
    // Stores the switch and makes the entry follow; answers the switch as it then stands.
    QCoro::Task<bool> setStartAtLogin(bool on);

    // The settings page.
    QCoro::Task<> runOpenSettings();

    void redraw() {
        if (m_announcer)
            m_announcer->announceChanges();
    }
    void show(VpnUiState state, const QString& status, const QString& detail);
    void showMessage(const QString& text) { Q_EMIT messageBar(text); }
    // A fetched profile is taken into use only with a server to connect to; throws otherwise.
    static void checkUsable(const KivProfile& profile);
    using Guard = OperationGuard<HomePageState>;
    HomeDesktop::Parts desktopParts(HomePageParts& parts);
    LinkKeys::Hooks linkHooks();
    HomeConnection::Hooks connectionHooks();
    // Before another key: the tunnel down and what belongs to the key in use forgotten.
    QCoro::Task<> leaveKey();

    PreferenceStore& m_prefs;
    std::unique_ptr<HomeService> m_api;
    // Shared with the last stop of the run, which may outlive the controller by its time limits.
    std::shared_ptr<HomeTunnel> m_tunnel;
    std::shared_ptr<HomePresence> m_presence;
    std::unique_ptr<SecretStore> m_secrets;
    const std::unique_ptr<SystemEvents> m_events;
    AccessKeyStore m_keys;
    KivThemeController* m_theme;
    const LatencyMeasure m_measureLatencies;
    // Shared with a sync under way, which may outlive the controller.
    const std::shared_ptr<AutostartEntry> m_autostart;
    const QString m_programPath;
    const QString m_logPath;
    HomePageUi* m_ui = nullptr;
    const Timing m_timing;

    bool m_attached = false;
    QString m_keyText; // the key field's text
    HomeStatusLine m_line;
    std::optional<KivProfile> m_profile;
    RoutingState m_routing;
    std::optional<QString> m_selectedEndpointId;
    bool m_loggingIn = false;
    bool m_booting = true;
    // Opens once start-up has ended, or the controller was detached before it did.
    CompletionLatch m_startUpOver;
    // Made once every field a property reads is, at the end of construction.
    std::optional<PropertyAnnouncer> m_announcer;
    // After the fields their hooks use.
    HomeDesktop m_desktop;
    KeyInput m_keyInput;
    LinkKeys m_linkKeys;
    // Last: its destruction resumes the operations waiting on a reconnect, and those may still reach the
    // tray and the rest of the controller.
    HomeConnection m_connection;
};
