/*
 * Controls the home page: it logs in with the stored key, adopts profiles, keeps the server
 * selection and drives tunnel, presence and tray behind one state, status and detail. attach()
 * installs the engine exit handler and spawns bootstrap, which ends by opening the start-up gate
 * shared with the link handling. Coroutines that touch state after an await take a Guard first,
 * since the controller may be detached or overtaken meanwhile. dispose() stops timers and
 * listeners and opens the gate so that waiting work can end.
 */
#include "app/home_page_state.h"

#include "app/app_log.h"
#include "app/home_texts.h"
#include "app/task_guards.h"
#include "core/failure.h"
#include "core/spawn.h"
#include "platform/preference_store.h"
#include "vpn/routing_prefs.h"

#include <QUuid>

#include <exception>

// Members are built in the order the class declares them, whatever this list says. m_secrets has
// to come before m_keys, which is built from it, and m_tunnel and m_presence before m_desktop,
// since desktopParts copies both.
HomePageState::HomePageState(PreferenceStore& prefs, HomePageParts parts, Timing timing, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_api(std::move(parts.api)), m_tunnel(std::move(parts.tunnel)),
      m_presence(std::move(parts.presence)), m_secrets(std::move(parts.secrets)), m_keys(prefs, *m_secrets),
      m_theme(parts.theme), m_timing(timing), m_status(texts::notConnected),
      m_failover(timing.failoverOffer, [this] { redraw(); }),
      m_session(timing.sessionTick,
               [this] {
                   if (m_attached && m_state == VpnUiState::Connected)
                       redraw();
               }),
      m_desktop(prefs, desktopParts(parts), timing),
      m_keyInput({[this](QString text) { return login(std::move(text)); },
                  [this](const QString& text) { showMessage(text); }, [this] { return m_attached; }}),
      m_linkKeys(parts.links, linkHooks()), m_reconnects([this] { return reconnectIfNeeded(); }) {
    m_reconnectDebounce.setSingleShot(true);
    m_reconnectDebounce.setInterval(m_timing.reconnectDebounce);
    connect(&m_reconnectDebounce, &QTimer::timeout, this,
            [this] { spawn(reconnect(), QStringLiteral("reconnect")); });
}

HomeDesktop::Parts HomePageState::desktopParts(HomePageParts& parts) {
    HomeDesktop::Parts desktop;
    desktop.window = parts.window;
    desktop.links = parts.links;
    desktop.quit = std::move(parts.quit);
    // The wrapper binds the controller, so HomeDesktop can call the factory without arguments. It
    // stays empty when no factory was given.
    if (parts.makeTray)
        desktop.makeTray = [this, make = std::move(parts.makeTray)] { return make(*this); };
    desktop.presence = m_presence;
    desktop.tunnel = m_tunnel;
    desktop.onExit = [this] { clearSessionTimer(); };
    return desktop;
}

// The owner disposes and waits for waitUntilStopped first; work started here could not finish.
HomePageState::~HomePageState() {
    m_tunnel->setOnEngineExit({});
}

void HomePageState::attach() {
    // Set before bootstrap() is called, because a QCoro task runs at once up to its first
    // suspension.
    m_attached = true;
    // The tunnel may still hold an earlier copy of the handler after it is cleared.
    m_tunnel->setOnEngineExit([self = QPointer<HomePageState>(this)] {
        if (self)
            self->onEngineExit();
    });
    spawn(bootstrap(), QStringLiteral("start-up"));
    m_desktop.attach();
}

void HomePageState::dispose() {
    if (!m_attached)
        return;
    // Dropped first, so a callback that runs during the steps below already finds the controller
    // detached.
    m_attached = false;
    m_tunnel->setOnEngineExit({});
    m_failover.disarm();
    m_reconnectDebounce.stop();
    m_session.stopTicker();
    m_linkKeys.stopListening();
    m_desktop.dispose();
    // Whatever waits for start-up finds the controller detached and gives up.
    m_startUpOver.open();
}

void HomePageState::onLifecycleChange(AppLifecycleState state) {
    // Other lifecycle changes leave the tunnel running.
    if (state == AppLifecycleState::Detached)
        spawn(m_tunnel->stop(), QStringLiteral("tunnel stop"));
}

QString HomePageState::serverTitle() const {
    return m_profile && !m_profile->endpoints.empty() ? endpointOf(*m_profile).title : QString();
}

// Throws instead of returning a flag, so a profile without servers takes the same failure path as
// a failed fetch. Callers run it before they adopt anything.
void HomePageState::checkUsable(const KivProfile& profile) {
    if (profile.endpoints.empty())
        throw std::runtime_error(texts::noServers.toStdString());
}

// The three values change together ahead of one redraw, so no mixture of old and new is drawn.
void HomePageState::show(VpnUiState state, const QString& status, const QString& detail) {
    m_state = state;
    m_status = status;
    m_detail = detail;
    redraw();
}

// --- Profile and selection ---

QCoro::Task<> HomePageState::bootstrap() {
    const Guard guard(*this);
    // Loaded before the fetch, because fetchProfile checks the selection against the new profile.
    m_selectedEndpointId = RoutingPrefs::loadSelectedEndpointId(m_prefs);
    const std::optional<QString> key = co_await m_keys.load();
    if (!guard.alive())
        co_return;
    bool fetched = false;
    if (key && !key->isEmpty()) {
        m_keyText = *key;
        // A failure is silent: the login view shows with the key already in the key field.
        const std::exception_ptr failure = co_await caughtFailure(fetchProfile(*key));
        fetched = !failure;
        if (!guard.alive())
            co_return;
    }
    // Without a profile the routing comes from the preferences alone. After a successful fetch,
    // fetchProfile has already loaded it with the profile at hand.
    if (!fetched)
        m_routing = RoutingPrefs::load(m_prefs, std::nullopt);
    if (m_attached) {
        m_booting = false;
        redraw();
    }
    // Opened after m_booting is cleared, and after a failed fetch too, so waiting links are not
    // held up by a login that did not work.
    m_startUpOver.open();
    spawn(m_linkKeys.listen(), QStringLiteral("deep links"));
}

QCoro::Task<> HomePageState::fetchProfile(QString code) {
    const Guard guard(*this);
    const QString device = deviceId();
    const KivProfile profile = co_await m_api->fetchProfile(code, device);
    checkUsable(profile);
    if (!guard.alive())
        co_return;
    // Saved only once the service has returned a usable profile, so a wrong key does not overwrite
    // the stored one.
    co_await m_keys.save(code);
    if (!guard.alive())
        co_return;
    const RoutingState routing = RoutingPrefs::load(m_prefs, profile);
    ensureEndpointSelection(profile);
    qCInfo(lcUi) << "profile adopted:" << profile.endpoints.size() << "servers";
    if (m_attached) {
        m_profile = profile;
        m_routing = routing;
        m_status = texts::notConnected;
        m_detail = endpointOf(profile).title;
        redraw();
    }
}

// Returns the fetched profile even when it is not adopted, so a caller has to check its own guard
// afterwards, as attemptConnect does.
QCoro::Task<KivProfile> HomePageState::refreshProfileKeepingPrefs() {
    if (!m_profile)
        throw StateFailure(texts::noProfile);
    const Guard guard(*this);
    const QString heldCode = m_profile->code;
    const QString heldKey = m_keyText;
    // A profile without a code falls back on the key text, trimmed and upper-cased: ab12 with
    // blanks around it is fetched as AB12.
    const QString code = heldCode.isEmpty() ? heldKey.trimmed().toUpper() : heldCode;
    const QStringList oldPresets = m_profile->presets;
    const QString device = deviceId();
    KivProfile fresh = co_await m_api->fetchProfile(code, device);
    checkUsable(fresh);
    // A key removed or replaced meanwhile must not come back through a connect it overtook.
    if (!guard.alive() || !m_profile || m_profile->code != heldCode || m_keyText != heldKey)
        co_return fresh;
    // Needs the preset lists from before and after the fetch, which is why the old one was copied
    // ahead of the await.
    RoutingRules::carryOverPresets(m_routing, oldPresets, fresh.presets);
    m_profile = fresh;
    redraw();
    RoutingPrefs::save(m_prefs, m_routing);
    ensureEndpointSelection(fresh);
    co_return fresh;
}

void HomePageState::ensureEndpointSelection(const KivProfile& profile) {
    // If B is selected and the profile resolves that to A, A becomes the selection and is stored.
    // When the ids agree, nothing is written.
    const KivEndpoint endpoint = profile.endpointById(m_selectedEndpointId, false);
    if (m_selectedEndpointId != endpoint.id) {
        m_selectedEndpointId = endpoint.id;
        RoutingPrefs::saveSelectedEndpointId(m_prefs, endpoint.id);
    }
}

KivEndpoint HomePageState::endpointOf(const KivProfile& profile) const {
    return profile.endpointById(m_selectedEndpointId, false);
}

// The id is made on first use and stored, so later calls return the same one. An empty stored
// value counts as missing.
QString HomePageState::deviceId() {
    const QString key = QStringLiteral("device_id");
    const std::optional<QString> stored = m_prefs.text(key);
    if (stored && !stored->isEmpty())
        return *stored;
    // Qt's random UUIDs are version 4; the text form is lower case.
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_prefs.setText(key, id);
    return id;
}

QStringList HomePageState::routeDomains(const KivProfile& profile) const {
    return RoutingRules::routeDomains(m_routing, profile);
}

OrderedStringSet HomePageState::routingPresetsForConfig() const {
    return RoutingRules::routingPresetsForConfig(m_routing);
}

bool HomePageState::hasWhitelistTraffic(const KivProfile& profile) const {
    return RoutingRules::hasWhitelistTraffic(m_routing, profile);
}

// --- Tunnel and session ---

QCoro::Task<> HomePageState::startTunnel(const KivProfile& profile, const QStringList& domains) {
    // Named first: g++ 12 mishandles temporaries that live across a suspension.
    const KivEndpoint endpoint = endpointOf(profile);
    const OrderedStringSet presets = routingPresetsForConfig();
    co_await m_tunnel->start(domains, endpoint, m_routing.mode, presets);
}

QCoro::Task<> HomePageState::teardownTunnel(bool waitUntilIdle) {
    const Guard guard(*this);
    // A stop that throws leaves here at once, so presence ends only after a successful stop. That
    // end is spawned, so callers do not wait for the final report.
    co_await m_tunnel->stop(waitUntilIdle);
    if (guard.alive())
        spawn(m_presence->stop(true), QStringLiteral("presence stop"));
}

void HomePageState::markSessionConnected(bool keepStart) {
    m_session.markConnected(keepStart);
}

void HomePageState::clearSessionTimer() {
    m_session.clear();
}

void HomePageState::startPresence() {
    if (m_profile)
        m_presence->start(m_profile->code, deviceId());
}

// --- Failover offer ---

void HomePageState::scheduleFailoverOffer(const Guard& attempt, const KivProfile& profile) {
    // Both lambdas read the state when they are called, not now: an offer makes sense only while
    // this same attempt is still connecting. The guard is captured by value because the reference
    // may not outlast this call.
    m_failover.arm([this, attempt] { return attempt.current() && m_state == VpnUiState::Connecting; }, profile,
                   [this] { return m_selectedEndpointId; });
}

void HomePageState::clearFailoverUi() {
    // Redraws only if clear() returns true, which spares the many callers with no offer on screen
    // a needless redraw.
    if (m_failover.clear() && m_attached)
        redraw();
}

void HomePageState::onFailoverWait() {
    m_failover.dismiss();
    redraw();
}

QCoro::Task<> HomePageState::onFailoverTry() {
    const std::optional<KivEndpoint> taken = m_failover.take();
    if (!taken)
        co_return;
    const QString id = taken->id;
    // Changed and stored before the teardown, because connectVpn later reads the selection to
    // choose the server it starts.
    m_selectedEndpointId = id;
    redraw();
    RoutingPrefs::saveSelectedEndpointId(m_prefs, id);
    // Overtakes the hanging attempt before its tunnel is stopped, so if its start now fails, that
    // failure is not shown over the new attempt. connectVpn raises the number once more.
    ++m_connectGen;
    // A teardown that fails leaves the next start to clear up; the attempt on the new server decides what
    // the screen shows.
    const Guard guard(*this);
    co_await ignoringFailure(teardownTunnel());
    if (guard.attached())
        co_await connectVpn(true);
}

void HomePageState::takeFailoverOffer() {
    spawn(onFailoverTry(), QStringLiteral("failover"));
}
