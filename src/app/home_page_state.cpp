#include "app/home_page_state.h"

#include "app/app_log.h"
#include "app/failover.h"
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
      _links(parts.links), _theme(parts.theme), _makeTray(std::move(parts.makeTray)), _window(parts.window),
      _quit(std::move(parts.quit)), _timing(timing), _status(texts::notConnected),
      _session(timing.sessionTick,
               [this] {
                   if (_attached && _state == VpnUiState::connected)
                       _redraw();
               }),
      _reconnects([this] { return _reconnectIfNeeded(); }) {
    _failoverTimer.setSingleShot(true);
    _failoverTimer.setInterval(_timing.failoverOffer);
    _reconnectDebounce.setSingleShot(true);
    _reconnectDebounce.setInterval(_timing.reconnectDebounce);
    connect(&_reconnectDebounce, &QTimer::timeout, this,
            [this] { spawn(reconnect(), QStringLiteral("reconnect")); });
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
    if (_links)
        connect(_links, &DeepLinkSource::exitRequested, this,
                [this] { spawn(exitApp(), QStringLiteral("exit request")); });
    spawn(_bootstrap(), QStringLiteral("start-up"));
    spawn(_initTray(), QStringLiteral("tray"));
}

void HomePageState::dispose() {
    if (!_attached)
        return;
    _attached = false;
    _tunnel->setOnEngineExit({});
    _failoverTimer.stop();
    _reconnectDebounce.stop();
    _session.stopTicker();
    if (_tray)
        spawn(_tray->destroy(), QStringLiteral("tray"));
    if (_links)
        disconnect(_links, nullptr, this, nullptr);
    _startFinalStop();
    // Whatever waits for start-up finds the controller detached and gives up.
    _startUpOver.open();
}

namespace {

// Each step holds what it works on until it has ended, even past its time limit and the controller.
QCoro::Task<> finalReport(std::shared_ptr<HomePresence> presence) {
    co_await presence->stop(true);
}

QCoro::Task<> tunnelDown(std::shared_ptr<HomeTunnel> tunnel) {
    co_await tunnel->stop(false);
}

// The last stop of the run: the final presence report, then the tunnel down, each waited for at most its
// limit whatever the tools do; an engine still held after that is ended directly, so none outlives the
// client. Failures have nowhere to show.
QCoro::Task<> finalStop(std::shared_ptr<HomePresence> presence, std::shared_ptr<HomeTunnel> tunnel,
                        HomePageTiming timing, std::shared_ptr<CompletionLatch> stopped) {
    co_await awaitAtMost(finalReport(presence), timing.exitFinalReport);
    presence->dispose();
    co_await awaitAtMost(tunnelDown(tunnel), timing.exitTunnelStop);
    tunnel->endEngineNow();
    stopped->open();
}

} // namespace

void HomePageState::_startFinalStop() {
    if (_stopped)
        return;
    _stopped = std::make_shared<CompletionLatch>();
    spawn(finalStop(_presence, _tunnel, _timing, _stopped), QStringLiteral("final stop"));
}

QCoro::Task<> HomePageState::waitUntilStopped() {
    if (const std::shared_ptr<CompletionLatch> stopped = _stopped)
        co_await stopped->wait();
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
    spawn(_initDeeplinks(), QStringLiteral("deep links"));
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
    _failoverTimer.stop();
    disconnect(&_failoverTimer, &QTimer::timeout, this, nullptr);
    connect(&_failoverTimer, &QTimer::timeout, this, [this, attempt, profile] {
        if (!attempt.current() || _state != VpnUiState::connecting || _failoverUsed)
            return;
        if (const std::optional<KivEndpoint> alternate = _alternateEndpoint(profile)) {
            _failoverOffer = alternate;
            _redraw();
        }
    });
    _failoverTimer.start();
}

std::optional<KivEndpoint> HomePageState::_alternateEndpoint(const KivProfile& profile) const {
    return alternateEndpoint(profile, _selectedEndpointId);
}

void HomePageState::_clearFailoverUi() {
    _failoverTimer.stop();
    const bool hadOffer = _failoverOffer.has_value();
    _failoverOffer.reset();
    if (hadOffer && _attached)
        _redraw();
}

void HomePageState::_onFailoverWait() {
    _failoverOffer.reset();
    _redraw();
}

QCoro::Task<> HomePageState::_onFailoverTry() {
    if (!_failoverOffer)
        co_return;
    const QString id = _failoverOffer->id;
    _failoverOffer.reset();
    _failoverUsed = true;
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

// --- Tray ---

QCoro::Task<> HomePageState::_initTray() {
    if (!_makeTray || _tray)
        co_return;
    _tray = _makeTray(*this);
    if (_tray)
        co_await _tray->init();
}

void HomePageState::_syncTray() {
    if (_tray)
        spawn(_tray->refreshMenu(true), QStringLiteral("tray"));
}

QCoro::Task<> HomePageState::_syncTrayAwait() {
    if (_tray)
        co_await _tray->refreshMenu(true);
}

void HomePageState::_refreshTray() {
    if (_tray)
        spawn(_tray->refreshMenu(false), QStringLiteral("tray"));
}
