// What HomePageState does for the settings page: opening it, taking its routing changes and start-up
// switches, restoring the service's defaults and removing the key.
#include "ui/home_page_state.h"

#include "core/failure.h"
#include "core/spawn.h"
#include "engine/routing_prefs.h"
#include "platform/preference_store.h"
#include "ui/home_texts.h"
#include "ui/interface_log.h"
#include "ui/start_prefs.h"
#include "ui/task_guards.h"

// The page gets copies of the current values and callbacks that hold a QPointer, because a
// callback may run after the controller is gone. It then does nothing or answers with a neutral
// value, such as an empty report.
QCoro::Task<> HomePageState::runOpenSettings() {
    if (!m_ui)
        co_return;
    const QPointer<HomePageState> self(this);
    SettingsPageArgs args;
    args.profile = m_profile;
    args.routing = m_routing.copy();
    args.selectedEndpointId = m_selectedEndpointId;
    args.themeController = m_theme;
    args.onChangeKey = [self] {
        if (self)
            spawn(self->removeKey(), QStringLiteral("key change"));
    };
    args.onRoutingChanged = [self](RoutingState state) -> QCoro::Task<> {
        if (self)
            co_await self->changeRouting(std::move(state));
    };
    args.onEndpointChanged = [self](QString id) {
        if (self)
            spawn(self->chooseServer(std::move(id)), QStringLiteral("server choice"));
    };
    args.onRestoreFromServer = [self]() -> QCoro::Task<RoutingState> {
        if (!self)
            co_return RoutingState{};
        co_return co_await self->restoreFromServer();
    };
    args.onEmergencyReset = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->emergencyReset();
    };
    args.measureLatencies = m_measureLatencies;
    if (m_autostart) {
        // Unset shows as off here, while syncAutostart() tells unset from off and leaves the entry
        // alone.
        args.startAtLogin = m_prefs.boolean(startPrefs::startAtLogin).value_or(false);
        args.onStartAtLoginChanged = [self](bool on) -> QCoro::Task<bool> {
            if (!self)
                co_return !on;
            // The answer is where the switch ends up, which is not always what was asked. The
            // branch above answers !on for the same reason: asked to turn on with the controller
            // gone, it says false.
            co_return co_await self->setStartAtLogin(on);
        };
    }
    args.connectAtStart = m_prefs.boolean(startPrefs::connectAtStart).value_or(false);
    args.onConnectAtStartChanged = [self](bool on) {
        if (self)
            self->m_prefs.setBool(startPrefs::connectAtStart, on);
    };
    // Unset counts as on. The recoveryEnabled hook in connectionHooks() uses the same default, and
    // the two must agree or the page would show a setting the connection does not follow.
    args.recoverConnection = m_prefs.boolean(startPrefs::recoverConnection).value_or(true);
    args.onRecoverConnectionChanged = [self](bool on) {
        if (!self)
            return;
        // Stored before the connection is told, because its recoveryEnabled hook reads the
        // preference.
        self->m_prefs.setBool(startPrefs::recoverConnection, on);
        self->m_connection.recoveryEnabledChanged();
    };
    args.connecting = [self] { return self && self->state() == VpnUiState::Connecting; };
    args.diagnosticsReport = [self]() -> QCoro::Task<QString> {
        if (!self)
            co_return QString();
        co_return co_await self->diagnosticsReport();
    };
    args.copyText = [self](const QString& text) {
        if (self && self->m_ui)
            self->m_ui->setClipboardText(text);
    };
    co_await m_ui->openSettings(std::move(args));
    // The controller may have been destroyed during the wait, so self is tested before any member
    // is read.
    if (self && m_attached)
        redraw();
}

// True also covers the cases with nothing to do: no entry among the parts, or a switch that was
// never set.
QCoro::Task<bool> HomePageState::syncAutostart() {
    const std::optional<bool> wanted = m_prefs.boolean(startPrefs::startAtLogin);
    if (!m_autostart || !wanted)
        co_return true;
    const QPointer<HomePageState> self(this);
    const std::shared_ptr<AutostartEntry> entry = m_autostart;
    const std::exception_ptr failure =
        co_await caughtFailure(::syncAutostart(*entry, *wanted, m_programPath));
    if (!failure)
        co_return true;
    // Logged even when the controller is gone; only the message needs it alive and attached.
    qCWarning(lcUi).noquote() << "the sign-in entry does not follow the switch:" << failureText(failure);
    if (self && m_attached)
        Q_EMIT messageBar(failureText(failure));
    co_return false;
}

// The switch is stored first so the entry is made from it; when the entry cannot follow, the switch goes
// back to what the entry is.
QCoro::Task<bool> HomePageState::setStartAtLogin(bool on) {
    const QPointer<HomePageState> self(this);
    m_prefs.setBool(startPrefs::startAtLogin, on);
    // Reads the value just stored. When turning on fails, true is stored, the sync answers false,
    // and false is then both stored and returned.
    const bool followed = co_await syncAutostart();
    if (followed)
        co_return on;
    if (self)
        m_prefs.setBool(startPrefs::startAtLogin, !on);
    co_return !on;
}

// Does nothing during start-up, when bootstrap() may not have loaded the profile and routing that
// the page would copy.
void HomePageState::openSettings() {
    if (!m_booting)
        spawn(runOpenSettings(), QStringLiteral("settings"));
}

// Only schedules the reconnect and does not wait for it. m_routing is set first because the
// connection reads it through its routing hook.
QCoro::Task<> HomePageState::changeRouting(RoutingState state) {
    m_routing = state.copy();
    redraw();
    RoutingPrefs::save(m_prefs, m_routing);
    m_connection.scheduleReconnect();
    co_return;
}

// A failed fetch or a profile without servers throws to the caller before anything here has
// changed. Without a profile, the routing comes back as it is.
QCoro::Task<RoutingState> HomePageState::restoreFromServer() {
    if (!m_profile)
        co_return m_routing.copy();
    const Guard guard(*this);
    // Copied because m_profile can be reset or replaced during the fetch; the check after it
    // compares against the code that was asked for.
    const QString code = m_profile->code;
    const QString device = deviceId();
    const KivProfile fetched = co_await m_api->fetchProfile(code, device);
    checkUsable(fetched);
    if (!guard.alive())
        co_return RoutingState{};
    // A key removed or replaced meanwhile stays so.
    if (!m_profile || m_profile->code != code)
        co_return m_routing.copy();
    m_profile = fetched;
    redraw();
    const RoutingState state = RoutingPrefs::restoreAlwaysPresetsFromServer(m_prefs, fetched, m_routing);
    m_routing = state.copy();
    redraw();
    // Rules restored under a running tunnel need a reconnect, which changeRouting() schedules. The
    // tunnel is asked as well as the screen's state, since it may run while the screen shows
    // something other than Connected.
    if (m_line.state == VpnUiState::Connected || m_connection.tunnelRunning())
        co_await changeRouting(state);
    if (guard.attached())
        showMessage(texts::restoredFromServer);
    co_return state;
}

// The tunnel goes down first, then the stored key is removed, and only then are the profile and
// key text in memory cleared.
QCoro::Task<> HomePageState::removeKey() {
    const Guard guard(*this);
    m_connection.allowFailoverAgain();
    // The key goes whatever the teardown does; its failure is shown once the key is gone.
    const std::optional<QString> teardownFailure = co_await m_connection.endForKeyChange();
    if (!guard.alive())
        co_return;
    co_await m_keys.remove();
    if (!guard.attached())
        co_return;
    m_profile.reset();
    m_keyText.clear();
    // Comes after the fields are cleared, so that its redraw announces the missing profile
    // together with the idle state.
    show(VpnUiState::Idle, texts::notConnected, QString());
    m_desktop.refreshTray();
    if (teardownFailure)
        showMessage(*teardownFailure);
}
