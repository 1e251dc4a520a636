/*
 * Keeps the settings page's working values and carries the user's actions to the callbacks in
 * m_args. A plain setter changes its field, announces the change through redraw() and then calls
 * its callback, if one was given. Actions that wait run as spawned coroutines: they take a Guard
 * before the first co_await and ask it on resuming, before touching members, because the page may
 * have closed by then. pageClosed() ends the attached state those checks rely on.
 */
#include "ui/settings_page_state.h"

#include "core/spawn.h"
#include "ui/diagnostics_page_state.h"
#include "ui/settings_texts.h"
#include "ui/task_guards.h"
#include "ui/theme/kiv_theme.h"

#include <QMetaEnum>

// The fields are filled from m_args, not from args, which has been moved from by then; this relies
// on m_args being declared first. The group editor reaches back through callbacks, so its edits
// are announced and sent by the same redraw() and emit() as the page's own.
SettingsPageState::SettingsPageState(SettingsPageArgs args, Confirm confirm, QObject* parent)
    : QObject(parent), m_args(std::move(args)), m_confirm(std::move(confirm)),
      m_routing(m_args.routing.copy()), m_selectedEndpointId(m_args.selectedEndpointId),
      m_startAtLogin(m_args.startAtLogin), m_connectAtStart(m_args.connectAtStart),
      m_recoverConnection(m_args.recoverConnection),
      m_domainGroups(new DomainGroupSides(
          {m_routing, [this] { redraw(); }, [this] { emit(); }, [this] { return m_attached; },
           [this](DomainGroupEditorPageState* editor) { Q_EMIT groupEditorRequested(editor); }},
          this)) {
    // The preference can also change through the controller without setThemePreference(), so its
    // signal is followed too.
    if (m_args.themeController)
        connect(m_args.themeController, &KivThemeController::preferenceChanged, this,
                [this] { m_announcer.announceChanges(); });
    refreshLatencies();
}

Theme::Preference SettingsPageState::themePreference() const {
    return m_args.themeController ? m_args.themeController->preference() : Theme::Preference::System;
}

// An empty label counts as none, so the row falls back to the profile's code.
QString SettingsPageState::keySubtitle() const {
    if (!m_args.profile)
        return texts::settings::noKey;
    if (m_args.profile->label && !m_args.profile->label->isEmpty())
        return *m_args.profile->label;
    return m_args.profile->code;
}

std::vector<KivEndpoint> SettingsPageState::offeredServers() const {
    return m_args.profile ? m_args.profile->normalEndpoints() : std::vector<KivEndpoint>{};
}

std::optional<KivEndpoint> SettingsPageState::resolvedServer() const {
    // A profile without servers has nothing to fall back to.
    if (!m_args.profile || m_args.profile->endpoints.empty())
        return std::nullopt;
    return m_args.profile->endpointById(m_selectedEndpointId, false);
}

// The list depends on the offered servers, but the single row depends on the resolved one, which
// is looked up separately. With fewer than two offered, a server that resolves still gets its row.
SettingsPageState::ServerList SettingsPageState::serverSection() const {
    if (offeredServers().size() >= 2)
        return ServerList::List;
    return resolvedServer() ? ServerList::Single : ServerList::None;
}

QVariantList SettingsPageState::servers() const {
    QVariantList list;
    // A server not yet measured has no entry in m_latencies, so value() yields an empty string for
    // it.
    for (const KivEndpoint& endpoint : offeredServers())
        list.append(QVariantMap{{QStringLiteral("id"), endpoint.id},
                                {QStringLiteral("title"), endpoint.title},
                                {QStringLiteral("latency"), m_latencies.value(endpoint.id)}});
    return list;
}

void SettingsPageState::setStartAtLogin(bool on) {
    if (!m_args.onStartAtLoginChanged || on == m_startAtLogin)
        return;
    m_startAtLogin = on;
    redraw();
    spawn(runStartAtLogin(on), QStringLiteral("start at login"));
}

QCoro::Task<> SettingsPageState::runStartAtLogin(bool on) {
    const Guard guard(*this);
    // The callback answers with the setting that really stands. If the user asked for on and it
    // returns false, the switch goes back to off.
    const bool standing = co_await m_args.onStartAtLoginChanged(on);
    if (!guard.attached())
        co_return;
    m_startAtLogin = standing;
    redraw();
}

void SettingsPageState::setConnectAtStart(bool on) {
    if (on == m_connectAtStart)
        return;
    m_connectAtStart = on;
    redraw();
    if (m_args.onConnectAtStartChanged)
        m_args.onConnectAtStartChanged(on);
}

void SettingsPageState::setRecoverConnection(bool on) {
    if (on == m_recoverConnection)
        return;
    m_recoverConnection = on;
    redraw();
    if (m_args.onRecoverConnectionChanged)
        m_args.onRecoverConnectionChanged(on);
}

void SettingsPageState::refreshLatencies() {
    if (!m_args.measureLatencies || m_measuringLatency || serverSection() != ServerList::List ||
        (m_args.connecting && m_args.connecting()))
        return;
    // A QCoro task runs at once up to its first suspension, so m_measuringLatency is already set
    // when this returns and a second call is turned away.
    spawn(runLatencyCheck(), QStringLiteral("latency check"));
}

void SettingsPageState::openDiagnostics() {
    if (!m_args.diagnosticsReport || !m_attached)
        return;
    // Deleted once its page closes; as a child it also goes with this object if that happens
    // first.
    auto* diagnostics = new DiagnosticsPageState(m_args.diagnosticsReport, m_args.copyText, this);
    connect(diagnostics, &DiagnosticsPageState::closed, diagnostics, &QObject::deleteLater);
    Q_EMIT diagnosticsRequested(diagnostics);
}

QCoro::Task<> SettingsPageState::runLatencyCheck() {
    const Guard guard(*this);
    // The list is taken once, before the wait, because results are matched to servers by position.
    const std::vector<KivEndpoint> servers = offeredServers();
    QList<LatencyTarget> targets;
    for (const KivEndpoint& server : servers)
        targets.append({server.host, server.port});
    m_measuringLatency = true;
    redraw();
    QList<Latency> measured;
    try {
        measured = co_await m_args.measureLatencies(targets);
    } catch (...) {
        // Nothing measured: every server reads as not answering.
    }
    if (!guard.attached())
        co_return;
    m_measuringLatency = false;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // A missing result reads as no answer: with three servers and two results the third gets
        // noAnswer, and after an exception the empty list gives it to all of them.
        const Latency latency = qsizetype(i) < measured.size() ? measured.at(qsizetype(i)) : Latency();
        m_latencies.insert(servers[i].id,
                           latency ? texts::settings::latency(latency->count()) : texts::settings::noAnswer);
    }
    redraw();
}

QString SettingsPageState::resolvedServerId() const {
    const std::optional<KivEndpoint> server = resolvedServer();
    return server ? server->id : QString();
}

QString SettingsPageState::resolvedServerTitle() const {
    const std::optional<KivEndpoint> server = resolvedServer();
    return server ? server->title : QString();
}

QString SettingsPageState::modeExplanation() const {
    return m_routing.mode == ProxyMode::Whitelist ? texts::settings::whitelistExplanation
                                                  : texts::settings::blacklistExplanation;
}

void SettingsPageState::setThemePreference(Theme::Preference preference) {
    // A number from QML that is no choice is refused.
    if (!m_args.themeController || !QMetaEnum::fromType<Theme::Preference>().valueToKey(int(preference)))
        return;
    m_args.themeController->setPreference(preference);
    redraw();
}

// Unlike the switches, this does not compare with the current choice, so picking the same server
// again is reported again.
void SettingsPageState::selectServer(const QString& id) {
    m_selectedEndpointId = id;
    redraw();
    if (m_args.onEndpointChanged)
        m_args.onEndpointChanged(id);
}

void SettingsPageState::setMode(Routing::Mode mode) {
    // A number from QML that is no mode is refused.
    if (mode != ProxyMode::Whitelist && mode != ProxyMode::Blacklist)
        return;
    // Choosing the segment already selected changes nothing, so it sends nothing either.
    if (mode == m_routing.mode)
        return;
    m_routing.mode = mode;
    redraw();
    emit();
}

// Sends the routing state as a separate copy, so edits made while the send is under way do not
// reach it. The method's name compiles only with Qt's lowercase keyword macros turned off, which
// is why signals here are raised with Q_EMIT.
void SettingsPageState::emit() {
    if (!m_args.onRoutingChanged)
        return;
    QCoro::Task<> send = m_args.onRoutingChanged(m_routing.copy());
    spawn(std::move(send), QStringLiteral("routing change"));
}

void SettingsPageState::restore() {
    spawn(runRestore(), QStringLiteral("restore from the service"));
}

QCoro::Task<> SettingsPageState::runRestore() {
    // Tested inside the coroutine: a second restore started while one is waiting ends here without
    // a callback.
    if (m_restoring || !m_args.profile || !m_args.onRestoreFromServer)
        co_return;
    const Guard guard(*this);
    m_restoring = true;
    redraw();
    try {
        const RoutingState restored = co_await m_args.onRestoreFromServer();
        if (guard.attached()) {
            // The restored state replaces the whole working copy, including edits made during the
            // wait. It came from the callback, so this method does not send it back through
            // emit().
            m_routing = restored.copy();
            m_domainGroups->targetFirstGroups();
        }
    } catch (...) {
        // The controller shows nothing for it either; the groups stay as they were.
    }
    if (!guard.attached())
        co_return;
    // Reached after success and failure alike, since the exception was caught above.
    m_restoring = false;
    redraw();
}

void SettingsPageState::changeKey() {
    spawn(runChangeKey(), QStringLiteral("key change question"));
}

QCoro::Task<> SettingsPageState::runChangeKey() {
    const Guard guard(*this);
    const bool yes = co_await m_confirm(texts::changeKeyTitle, texts::settings::changeKeyText, texts::change,
                                        texts::cancel);
    // Asks alive() rather than attached(): a yes still starts the key change if the page has left
    // the screen while this object exists. Only the close request below needs the page attached.
    if (!yes || !guard.alive())
        co_return;
    if (m_args.onChangeKey)
        m_args.onChangeKey();
    // The controller tears the tunnel down on its own; the page leaves at once.
    if (guard.attached())
        Q_EMIT closeRequested();
}

void SettingsPageState::emergencyReset() {
    if (!m_resetting)
        spawn(runEmergencyReset(), QStringLiteral("emergency reset question"));
}

QCoro::Task<> SettingsPageState::runEmergencyReset() {
    if (m_resetting)
        co_return;
    const Guard guard(*this);
    const bool yes = co_await m_confirm(texts::settings::resetTitle, texts::settings::resetText,
                                        texts::settings::reset, texts::cancel);
    // m_resetting is set only after a yes, so two questions can be open together. Testing it again
    // stops the second yes while the first reset is running.
    if (!yes || !guard.attached() || m_resetting || !m_args.onEmergencyReset)
        co_return;
    m_resetting = true;
    redraw();
    // The connection controller has already shown the failure.
    co_await ignoringFailure(m_args.onEmergencyReset());
    if (!guard.attached())
        co_return;
    // ignoringFailure() keeps a failed reset from leaving the coroutine early, so the flag is
    // cleared then too and another reset can be started.
    m_resetting = false;
    redraw();
}

// Repeated calls do nothing, so closed() is emitted once. The flag drops before the signal, so
// whatever handles closed() already finds the page detached, and waiting coroutines leave its
// state alone when they resume.
void SettingsPageState::pageClosed() {
    if (!m_attached)
        return;
    m_attached = false;
    Q_EMIT closed();
}
