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

HomePageState::HomePageState(PreferenceStore& prefs, HomePageParts parts, Timing timing, QObject* parent)
    : QObject(parent), _prefs(prefs), _api(std::move(parts.api)), _tunnel(std::move(parts.tunnel)),
      _presence(std::move(parts.presence)), _secrets(std::move(parts.secrets)), _keys(prefs, *_secrets),
      _theme(parts.theme), _timing(timing), _status(texts::notConnected),
      m_failover(timing.failoverOffer, [this] { _redraw(); }),
      _session(timing.sessionTick,
               [this] {
                   if (_attached && _state == VpnUiState::connected)
                       _redraw();
               }),
      m_desktop(prefs, desktopParts(parts), timing),
      m_keyInput({[this](QString text) { return login(std::move(text)); },
                  [this](const QString& text) { _showMessage(text); }, [this] { return _attached; }}),
      m_linkKeys(parts.links, linkHooks()), _reconnects([this] { return _reconnectIfNeeded(); }) {
    _reconnectDebounce.setSingleShot(true);
    _reconnectDebounce.setInterval(_timing.reconnectDebounce);
    connect(&_reconnectDebounce, &QTimer::timeout, this,
            [this] { spawn(reconnect(), QStringLiteral("reconnect")); });
}

HomeDesktop::Parts HomePageState::desktopParts(HomePageParts& parts) {
    HomeDesktop::Parts desktop;
    desktop.window = parts.window;
    desktop.links = parts.links;
    desktop.quit = std::move(parts.quit);
    if (parts.makeTray)
        desktop.makeTray = [this, make = std::move(parts.makeTray)] { return make(*this); };
    desktop.presence = _presence;
    desktop.tunnel = _tunnel;
    desktop.onExit = [this] { _clearSessionTimer(); };
    return desktop;
}

// The owner disposes and waits for waitUntilStopped first; work started here could not finish.
HomePageState::~HomePageState() {
    _tunnel->setOnEngineExit({});
}

void HomePageState::attach() {
    _attached = true;
    // The tunnel may still hold an earlier copy of the handler after it is cleared.
    _tunnel->setOnEngineExit([self = QPointer<HomePageState>(this)] {
        if (self)
            self->_onEngineExit();
    });
    spawn(_bootstrap(), QStringLiteral("start-up"));
    m_desktop.attach();
}

void HomePageState::dispose() {
    if (!_attached)
        return;
    _attached = false;
    _tunnel->setOnEngineExit({});
    m_failover.disarm();
    _reconnectDebounce.stop();
    _session.stopTicker();
    m_linkKeys.stopListening();
    m_desktop.dispose();
    // Whatever waits for start-up finds the controller detached and gives up.
    _startUpOver.open();
}

void HomePageState::onLifecycleChange(AppLifecycleState state) {
    if (state == AppLifecycleState::detached)
        spawn(_tunnel->stop(), QStringLiteral("tunnel stop"));
}

QString HomePageState::serverTitle() const {
    return _profile && !_profile->endpoints.empty() ? _endpointOf(*_profile).title : QString();
}

void HomePageState::_checkUsable(const KivProfile& profile) {
    if (profile.endpoints.empty())
        throw std::runtime_error(texts::noServers.toStdString());
}

void HomePageState::_show(VpnUiState state, const QString& status, const QString& detail) {
    _state = state;
    _status = status;
    _detail = detail;
    _redraw();
}

// --- Profile and selection ---

QCoro::Task<> HomePageState::_bootstrap() {
    const Guard guard(*this);
    _selectedEndpointId = RoutingPrefs::loadSelectedEndpointId(_prefs);
    const std::optional<QString> key = co_await _keys.load();
    if (!guard.alive())
        co_return;
    bool fetched = false;
    if (key && !key->isEmpty()) {
        _codeController = *key;
        // A failure is silent: the login view shows with the key already in the key field.
        const std::exception_ptr failure = co_await caughtFailure(_fetchProfile(*key));
        fetched = !failure;
        if (!guard.alive())
            co_return;
    }
    if (!fetched)
        _routing = RoutingPrefs::load(_prefs, std::nullopt);
    if (_attached) {
        _booting = false;
        _redraw();
    }
    _startUpOver.open();
    spawn(m_linkKeys.listen(), QStringLiteral("deep links"));
}

QCoro::Task<> HomePageState::_fetchProfile(QString code) {
    const Guard guard(*this);
    const QString device = deviceId();
    const KivProfile profile = co_await _api->fetchProfile(code, device);
    _checkUsable(profile);
    if (!guard.alive())
        co_return;
    co_await _keys.save(code);
    if (!guard.alive())
        co_return;
    const RoutingState routing = RoutingPrefs::load(_prefs, profile);
    _ensureEndpointSelection(profile);
    qCInfo(lcUi) << "profile adopted:" << profile.endpoints.size() << "servers";
    if (_attached) {
        _profile = profile;
        _routing = routing;
        _status = texts::notConnected;
        _detail = _endpointOf(profile).title;
        _redraw();
    }
}

QCoro::Task<KivProfile> HomePageState::_refreshProfileKeepingPrefs() {
    if (!_profile)
        throw StateFailure(texts::noProfile);
    const Guard guard(*this);
    const QString heldCode = _profile->code;
    const QString heldKey = _codeController;
    const QString code = heldCode.isEmpty() ? heldKey.trimmed().toUpper() : heldCode;
    const QStringList oldPresets = _profile->presets;
    const QString device = deviceId();
    KivProfile fresh = co_await _api->fetchProfile(code, device);
    _checkUsable(fresh);
    // A key removed or replaced meanwhile must not come back through a connect it overtook.
    if (!guard.alive() || !_profile || _profile->code != heldCode || _codeController != heldKey)
        co_return fresh;
    RoutingRules::carryOverPresets(_routing, oldPresets, fresh.presets);
    _profile = fresh;
    _redraw();
    RoutingPrefs::save(_prefs, _routing);
    _ensureEndpointSelection(fresh);
    co_return fresh;
}

void HomePageState::_ensureEndpointSelection(const KivProfile& profile) {
    const KivEndpoint endpoint = profile.endpointById(_selectedEndpointId, false);
    if (_selectedEndpointId != endpoint.id) {
        _selectedEndpointId = endpoint.id;
        RoutingPrefs::saveSelectedEndpointId(_prefs, endpoint.id);
    }
}

KivEndpoint HomePageState::_endpointOf(const KivProfile& profile) const {
    return profile.endpointById(_selectedEndpointId, false);
}

QString HomePageState::deviceId() {
    const QString key = QStringLiteral("device_id");
    const std::optional<QString> stored = _prefs.text(key);
    if (stored && !stored->isEmpty())
        return *stored;
    // Qt's random UUIDs are version 4; the text form is lower case.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _prefs.setText(key, id);
    return id;
}

QStringList HomePageState::_routeDomains(const KivProfile& profile) const {
    return RoutingRules::routeDomains(_routing, profile);
}

OrderedStringSet HomePageState::_routingPresetsForConfig() const {
    return RoutingRules::routingPresetsForConfig(_routing);
}

bool HomePageState::_hasWhitelistTraffic(const KivProfile& profile) const {
    return RoutingRules::hasWhitelistTraffic(_routing, profile);
}

// --- Tunnel and session ---

QCoro::Task<> HomePageState::_startTunnel(const KivProfile& profile, const QStringList& domains) {
    // Named first: g++ 12 mishandles temporaries that live across a suspension.
    const KivEndpoint endpoint = _endpointOf(profile);
    const OrderedStringSet presets = _routingPresetsForConfig();
    co_await _tunnel->start(domains, endpoint, _routing.mode, presets);
}

QCoro::Task<> HomePageState::_teardownTunnel(bool waitUntilIdle) {
    const Guard guard(*this);
    co_await _tunnel->stop(waitUntilIdle);
    if (guard.alive())
        spawn(_presence->stop(true), QStringLiteral("presence stop"));
}

void HomePageState::_markSessionConnected(bool keepStart) {
    _session.markConnected(keepStart);
}

void HomePageState::_clearSessionTimer() {
    _session.clear();
}

void HomePageState::_startPresence() {
    if (_profile)
        _presence->start(_profile->code, deviceId());
}

// --- Failover offer ---

void HomePageState::_scheduleFailoverOffer(Guard attempt, const KivProfile& profile) {
    m_failover.arm([this, attempt] { return attempt.current() && _state == VpnUiState::connecting; }, profile,
                   [this] { return _selectedEndpointId; });
}

void HomePageState::_clearFailoverUi() {
    if (m_failover.clear() && _attached)
        _redraw();
}

void HomePageState::_onFailoverWait() {
    m_failover.dismiss();
    _redraw();
}

QCoro::Task<> HomePageState::_onFailoverTry() {
    const std::optional<KivEndpoint> taken = m_failover.take();
    if (!taken)
        co_return;
    const QString id = taken->id;
    _selectedEndpointId = id;
    _redraw();
    RoutingPrefs::saveSelectedEndpointId(_prefs, id);
    ++_connectGen;
    // A teardown that fails leaves the next start to clear up; the attempt on the new server decides what
    // the screen shows.
    const Guard guard(*this);
    co_await ignoringFailure(_teardownTunnel());
    if (guard.attached())
        co_await connectVpn(true);
}

void HomePageState::takeFailoverOffer() {
    spawn(_onFailoverTry(), QStringLiteral("failover"));
}
