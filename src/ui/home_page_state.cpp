/*
 * Keeps the key, profile, routing and selected server in step with the service and the
 * preferences, and turns presses and start-up choices into work for the connection. Construction
 * ties the collaborators together with hooks that read these fields when called. attach() then
 * starts bootstrap(), which loads the stored key, fetches its profile, opens the start-up latch
 * and goes on to links and the connect at start. Results go into m_line and the fields first, and
 * redraw() then announces them. dispose() marks the controller detached before it takes the
 * collaborators down.
 */
#include "ui/home_page_state.h"

#include "core/failure.h"
#include "core/spawn.h"
#include "desktop/app_window.h"
#include "engine/routing_prefs.h"
#include "platform/preference_store.h"
#include "ui/home_texts.h"
#include "ui/interface_log.h"
#include "ui/start_prefs.h"
#include "ui/task_guards.h"

#include <QUuid>

#include <exception>

// Members are made in the order the header declares them, and the initializers rely on it: m_keys
// needs *m_secrets, and desktopParts() shares m_tunnel and m_presence. parts is emptied piece by
// piece, so desktopParts() may take only what no earlier member has taken. Absent events are
// replaced by a plain SystemEvents, so m_events is not null.
HomePageState::HomePageState(PreferenceStore& prefs, HomePageParts parts, const Timing& timing,
                             QObject* parent)
    : QObject(parent), m_prefs(prefs), m_api(std::move(parts.api)), m_tunnel(std::move(parts.tunnel)),
      m_presence(std::move(parts.presence)), m_secrets(std::move(parts.secrets)),
      m_events(parts.events ? std::move(parts.events) : std::make_unique<SystemEvents>()),
      m_keys(prefs, *m_secrets), m_theme(parts.theme), m_measureLatencies(std::move(parts.measureLatencies)),
      m_autostart(std::move(parts.autostart)), m_programPath(std::move(parts.programPath)),
      m_logPath(std::move(parts.logPath)), m_timing(timing), m_desktop(prefs, desktopParts(parts), timing),
      m_keyInput({[this](QString text) { return login(std::move(text)); },
                  [this](const QString& text) { showMessage(text); }, [this] { return m_attached; }}),
      m_linkKeys(parts.links, linkHooks()),
      m_connection({m_tunnel, m_presence, &m_desktop, &m_line, m_events.get()}, connectionHooks(), timing) {
    m_line.status = texts::notConnected;
    if (AppWindow* window = parts.window) {
        // The signal reports later changes only, so the window's present visibility is passed on
        // once by hand.
        m_connection.setClockShown(window->isShown());
        connect(window, &AppWindow::shownChanged, this,
                [this](bool shown) { m_connection.setClockShown(shown); });
    }
    // Until this point redraw() does nothing.
    m_announcer.emplace(*this);
    // A setting that could not be saved holds for this run; the user hears of it, nothing else stops.
    m_prefs.setWriteFailureListener(
        [this](const QString&) { showMessage(texts::settingsNotSaved(m_prefs.filePath())); });
}

HomeDesktop::Parts HomePageState::desktopParts(HomePageParts& parts) {
    HomeDesktop::Parts desktop;
    desktop.window = parts.window;
    desktop.links = parts.links;
    desktop.quit = std::move(parts.quit);
    // The builder wants the controller but the desktop calls it without arguments, so the lambda
    // supplies it. Without a builder the desktop's stays empty too; a wrapper around an empty
    // function would look usable and throw when called.
    if (parts.makeTray)
        desktop.makeTray = [this, make = std::move(parts.makeTray)] { return make(*this); };
    desktop.presence = m_presence;
    desktop.tunnel = m_tunnel;
    // m_connection has not been constructed yet when this lambda is made; it is touched only once
    // an exit begins.
    desktop.onExit = [this] { m_connection.clearSession(); };
    return desktop;
}

// The hooks with a const reference as their written return type hand out the field itself; without
// that type the lambda would return a copy. What they refer to can change during a wait, so a
// caller that needs the old value must copy it.
HomeConnection::Hooks HomePageState::connectionHooks() {
    HomeConnection::Hooks hooks;
    hooks.attached = [this] { return m_attached; };
    hooks.profile = [this]() -> const std::optional<KivProfile>& { return m_profile; };
    hooks.refreshProfile = [this] { return refreshProfileKeepingPrefs(); };
    hooks.routing = [this]() -> const RoutingState& { return m_routing; };
    hooks.selectedEndpointId = [this]() -> const std::optional<QString>& { return m_selectedEndpointId; };
    hooks.selectEndpoint = [this](const QString& id) { selectEndpoint(id); };
    hooks.deviceId = [this] { return deviceId(); };
    hooks.redraw = [this] { redraw(); };
    hooks.showMessage = [this](const QString& text) { showMessage(text); };
    hooks.recoveryEnabled = [this] { return m_prefs.boolean(startPrefs::recoverConnection).value_or(true); };
    hooks.measure = [this](QList<KivEndpoint> servers) -> QCoro::Task<SessionKeeper::Latencies> {
        if (!m_measureLatencies)
            co_return {};
        // One target for each server, in the order the servers came.
        QList<LatencyTarget> targets;
        for (const KivEndpoint& server : servers)
            targets.append({server.host, server.port});
        co_return co_await m_measureLatencies(targets);
    };
    return hooks;
}

// The listener captures this, and the preferences are only referenced here, so they can outlive
// the controller. A write that failed later would otherwise call into a destroyed object.
HomePageState::~HomePageState() {
    m_prefs.setWriteFailureListener({});
}

// m_attached is set first because the hooks and the operations started here ask for it and would
// give up if it were still false.
void HomePageState::attach() {
    m_attached = true;
    m_connection.watchEngine();
    spawn(bootstrap(), QStringLiteral("start-up"));
    m_desktop.attach();
}

void HomePageState::dispose() {
    if (!m_attached)
        return;
    // Cleared before the steps below, so that an operation they resume already finds the
    // controller detached.
    m_attached = false;
    m_connection.dispose();
    m_linkKeys.stopListening();
    m_desktop.dispose();
    // Whatever waits for start-up finds the controller detached and gives up.
    m_startUpOver.open();
}

void HomePageState::onLifecycleChange(AppLifecycleState state) {
    if (state == AppLifecycleState::Detached)
        spawn(m_tunnel->stop(), QStringLiteral("tunnel stop"));
}

// The detail often holds just the server's title, as after fetchProfile(), so having a text is not
// enough to show it. Recovery is recognised by comparing the status text: a status that adds
// anything to texts::recovering would hide the detail.
bool HomePageState::detailShown() const {
    return !m_line.detail.isEmpty() && (state() == VpnUiState::Failed || m_line.status == texts::recovering);
}

QString HomePageState::serverTitle() const {
    return m_profile && !m_profile->endpoints.empty() ? m_connection.endpointOf(*m_profile).title : QString();
}

// Called straight after a fetch and before anything is saved, so a profile without servers does
// not overwrite the stored key, routing or selection.
void HomePageState::checkUsable(const KivProfile& profile) {
    if (profile.endpoints.empty())
        throw std::runtime_error(texts::noServers.toStdString());
}

void HomePageState::show(VpnUiState state, const QString& status, const QString& detail) {
    m_line.show(state, status, detail);
    redraw();
}

// --- Profile and selection ---

QCoro::Task<> HomePageState::bootstrap() {
    const Guard guard(*this);
    // Loaded before the fetch, because fetchProfile() checks the selection against the new
    // profile. Were it still unset then, the server picked there would be saved over the user's
    // choice.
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
    // A successful fetchProfile() has loaded the routing against its profile; otherwise the stored
    // choices are loaded on their own.
    if (!fetched)
        m_routing = RoutingPrefs::load(m_prefs, std::nullopt);
    if (m_attached) {
        m_booting = false;
        redraw();
    }
    // Opened after m_booting is cleared, so whatever waited for it finds start-up over, and opened
    // even when the fetch failed.
    m_startUpOver.open();
    // Runs on its own, so the sign-in entry below does not wait for the links.
    spawn(takeLinksThenConnectAtStart(fetched), QStringLiteral("deep links"));
    co_await syncAutostart();
}

// The start-up link goes first. One that brings the key in use has connected already, and the connect at
// start must not press the power button again: while connecting, a press cancels.
QCoro::Task<> HomePageState::takeLinksThenConnectAtStart(bool profileFetched) {
    const Guard guard(*this);
    // The state alone cannot tell whether a link has connected. If a link's connect moved the
    // generation from 3 to 4 and has already failed, the state is Failed, which would otherwise
    // allow a second attempt.
    const quint64 generationBeforeLinks = m_connection.connectGen();
    co_await m_linkKeys.listen();
    if (!guard.attached() || !profileFetched || !m_prefs.boolean(startPrefs::connectAtStart).value_or(false))
        co_return;
    const bool linkConnected = m_connection.connectGen() != generationBeforeLinks;
    if (linkConnected || (state() != VpnUiState::Idle && state() != VpnUiState::Failed))
        co_return;
    qCInfo(lcUi) << "connecting at start";
    onPowerPressed();
}

// The order is check, save the key, then adopt. A throw from the service, the check or the key
// store leaves the fields as they were, and both bootstrap() and login() catch it. Nothing waits
// after the key is saved, so routing, selection and profile change in one go.
QCoro::Task<> HomePageState::fetchProfile(QString code) {
    const Guard guard(*this);
    const QString device = deviceId();
    const KivProfile profile = co_await m_api->fetchProfile(code, device);
    checkUsable(profile);
    if (!guard.alive())
        co_return;
    co_await m_keys.save(code);
    if (!guard.alive())
        co_return;
    const RoutingState routing = RoutingPrefs::load(m_prefs, profile);
    ensureEndpointSelection(profile);
    qCInfo(lcUi) << "profile adopted:" << profile.endpoints.size() << "servers";
    // A controller detached meanwhile keeps the saved key and selection but leaves the fields the
    // screen reads alone.
    if (m_attached) {
        m_profile = profile;
        m_routing = routing;
        m_line.status = texts::notConnected;
        m_line.detail = m_connection.endpointOf(profile).title;
        m_line.loginError = false;
        redraw();
    }
}

// Throws without a profile, on a failed fetch and on a profile without servers. The fetched
// profile is returned even when it is not adopted because the key changed during the wait.
QCoro::Task<KivProfile> HomePageState::refreshProfileKeepingPrefs() {
    if (!m_profile)
        throw StateFailure(texts::noProfile);
    const Guard guard(*this);
    const QString heldCode = m_profile->code;
    const QString heldKey = m_keyText;
    // A profile without a code falls back to the key field's text, tidied up: " ab12 " is sent as
    // "AB12".
    const QString code = heldCode.isEmpty() ? heldKey.trimmed().toUpper() : heldCode;
    const QStringList oldPresets = m_profile->presets;
    const QString device = deviceId();
    KivProfile fresh = co_await m_api->fetchProfile(code, device);
    checkUsable(fresh);
    // A key removed or replaced meanwhile must not come back through a connect it overtook.
    if (!guard.alive() || !m_profile || m_profile->code != heldCode || m_keyText != heldKey)
        co_return fresh;
    // Works on the current routing with the presets from before and after the fetch, and must run
    // before the save so that the stored routing fits the new profile.
    RoutingRules::carryOverPresets(m_routing, oldPresets, fresh.presets);
    m_profile = fresh;
    redraw();
    RoutingPrefs::save(m_prefs, m_routing);
    ensureEndpointSelection(fresh);
    co_return fresh;
}

// Expects a profile with at least one server, which checkUsable() has made sure of for its
// callers. An unset selection differs from every id, so the first profile also stores one; a
// selection that still fits causes no write.
void HomePageState::ensureEndpointSelection(const KivProfile& profile) {
    const KivEndpoint endpoint = profile.endpointById(m_selectedEndpointId, false);
    if (m_selectedEndpointId != endpoint.id) {
        m_selectedEndpointId = endpoint.id;
        RoutingPrefs::saveSelectedEndpointId(m_prefs, endpoint.id);
    }
}

// Only records the choice. Unlike chooseServer() it does not reconnect, because the connection
// itself calls it through a hook.
void HomePageState::selectEndpoint(const QString& id) {
    m_selectedEndpointId = id;
    redraw();
    RoutingPrefs::saveSelectedEndpointId(m_prefs, id);
}

QString HomePageState::deviceId() {
    const QString key = QStringLiteral("device_id");
    const std::optional<QString> stored = m_prefs.text(key);
    // An empty stored text counts as missing and is replaced by a new id.
    if (stored && !stored->isEmpty())
        return *stored;
    // Qt's random UUIDs are version 4; the text form is lower case.
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_prefs.setText(key, id);
    return id;
}

// --- The connection, as the screen and the tray start it ---

void HomePageState::onPowerPressed() {
    // The flags are needed besides the profile: fetchProfile() sets the profile slightly before
    // login() or bootstrap() clears its flag, and a press in between must not connect.
    if (m_loggingIn || m_booting || !m_profile)
        return;
    switch (state()) {
    case VpnUiState::Connecting:
        spawn(m_connection.cancelConnect(), QStringLiteral("cancel"));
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

QCoro::Task<> HomePageState::chooseServer(QString id) {
    m_selectedEndpointId = id;
    // Saved before the attached check, so the choice is kept for the next run even when the screen
    // is gone.
    RoutingPrefs::saveSelectedEndpointId(m_prefs, id);
    if (!m_attached)
        co_return;
    if (m_profile)
        m_line.detail = m_profile->endpointById(id).title;
    // Shows the new server's title before the wait for the reconnect begins.
    redraw();
    co_await reconnect();
}

void HomePageState::takeFailoverOffer() {
    spawn(m_connection.takeFailoverOffer(), QStringLiteral("failover"));
}

void HomePageState::resetFromBanner() {
    // The banner has shown the failure already; nothing else is to be done with it.
    spawn(ignoringFailure(emergencyReset(true)), QStringLiteral("emergency reset"));
}
