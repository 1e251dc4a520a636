// The settings page's state: theme, key, reset, server, mode and restore. The group sections are in
// settings_page_groups.cpp.
#include "app/settings_page_state.h"

#include "app/settings_texts.h"
#include "app/task_guards.h"
#include "core/spawn.h"
#include "theme/kiv_theme.h"

namespace {
// An empty list gives nullopt, meaning there is no target group; with groups A and B the answer is
// A's id.
std::optional<QString> firstGroupId(const std::vector<RoutingDomainGroup>& groups) {
    if (groups.empty())
        return std::nullopt;
    return groups.front().id;
}
} // namespace

// The initialisers read _args and _routing rather than the moved-from parameter, so both members
// must be declared before the ones built from them. The page edits its own copy of the routing
// from here on.
SettingsPageState::SettingsPageState(SettingsPageArgs args, Confirm confirm, QObject* parent)
    : QObject(parent), _args(std::move(args)), _confirm(std::move(confirm)), _routing(_args.routing.copy()),
      _selectedEndpointId(_args.selectedEndpointId),
      _alwaysTargetGroupId(firstGroupId(_routing.alwaysDomainGroups)),
      _neverTargetGroupId(firstGroupId(_routing.neverDomainGroups)) {
    // Passing this as the context ends the connection together with this object, so the lambda
    // cannot run on a destroyed page state.
    if (_args.themeController)
        connect(_args.themeController, &KivThemeController::preferenceChanged, this,
                [this] { m_announcer.announceChanges(); });
}

QString SettingsPageState::themePreference() const {
    return _args.themeController ? _args.themeController->preferenceName() : QString();
}

QString SettingsPageState::keySubtitle() const {
    if (!_args.profile)
        return texts::settings::noKey;
    // A label that is present but empty counts as no label, so the subtitle falls through to the
    // code.
    if (_args.profile->label && !_args.profile->label->isEmpty())
        return *_args.profile->label;
    return _args.profile->code;
}

std::vector<KivEndpoint> SettingsPageState::offeredServers() const {
    return _args.profile ? _args.profile->normalEndpoints() : std::vector<KivEndpoint>{};
}

std::optional<KivEndpoint> SettingsPageState::resolvedServer() const {
    // A profile without servers has nothing to fall back to.
    if (!_args.profile || _args.profile->endpoints.empty())
        return std::nullopt;
    return _args.profile->endpointById(_selectedEndpointId, false);
}

// The count comes from the offered servers, but the fallback asks resolvedServer(), which looks at
// all endpoints. A profile with endpoints of which none is offered can therefore still show as
// Single.
SettingsPageState::ServerList SettingsPageState::serverSection() const {
    if (offeredServers().size() >= 2)
        return ServerList::List;
    return resolvedServer() ? ServerList::Single : ServerList::None;
}

QVariantList SettingsPageState::servers() const {
    QVariantList list;
    for (const KivEndpoint& endpoint : offeredServers())
        list.append(
            QVariantMap{{QStringLiteral("id"), endpoint.id}, {QStringLiteral("title"), endpoint.title}});
    return list;
}

QString SettingsPageState::resolvedServerId() const {
    const std::optional<KivEndpoint> server = resolvedServer();
    return server ? server->id : QString();
}

QString SettingsPageState::resolvedServerTitle() const {
    const std::optional<KivEndpoint> server = resolvedServer();
    return server ? server->title : QString();
}

QString SettingsPageState::modeName() const {
    return proxyModeName(_routing.mode);
}

QString SettingsPageState::modeExplanation() const {
    return _routing.mode == ProxyMode::whitelist ? texts::settings::whitelistExplanation
                                                 : texts::settings::blacklistExplanation;
}

void SettingsPageState::setThemePreference(const QString& name) {
    if (!_args.themeController)
        return;
    _args.themeController->setPreferenceName(name);
    _redraw();
}

// The selection is stored and redrawn before the callback, so a callback that reads this state
// back already finds the new id.
void SettingsPageState::selectServer(const QString& id) {
    _selectedEndpointId = id;
    _redraw();
    if (_args.onEndpointChanged)
        _args.onEndpointChanged(id);
}

// The name is matched against the names of the two known modes. Any other name leaves mode empty
// and is ignored.
void SettingsPageState::setMode(const QString& name) {
    std::optional<ProxyMode> mode;
    for (const ProxyMode known : {ProxyMode::whitelist, ProxyMode::blacklist})
        if (proxyModeName(known) == name)
            mode = known;
    // Choosing the segment already selected changes nothing, so it sends nothing either.
    if (!mode || *mode == _routing.mode)
        return;
    // _emit() sends a copy of _routing, so the new mode has to be in place first.
    _routing.mode = *mode;
    _redraw();
    _emit();
}

// The change is sent without waiting for it: the callback gets a copy of the routing, and spawn
// runs the returned task while the page goes on.
void SettingsPageState::_emit() {
    if (!_args.onRoutingChanged)
        return;
    QCoro::Task<> send = _args.onRoutingChanged(_routing.copy());
    spawn(std::move(send), QStringLiteral("routing change"));
}

void SettingsPageState::restore() {
    spawn(_restore(), QStringLiteral("restore from the service"));
}

// _restoring stays set across the wait, so a second call returns at once instead of starting
// another request.
QCoro::Task<> SettingsPageState::_restore() {
    if (_restoring || !_args.profile || !_args.onRestoreFromServer)
        co_return;
    // Taken before the first co_await, because the page may be closed or gone when the coroutine
    // resumes. Ask the guard before touching members after a wait.
    const Guard guard(*this);
    _restoring = true;
    _redraw();
    try {
        const RoutingState restored = co_await _args.onRestoreFromServer();
        if (guard.attached()) {
            _routing = restored.copy();
            // The old target ids may name groups that the restored routing does not have, so both
            // start again from the first group.
            _alwaysTargetGroupId = firstGroupId(_routing.alwaysDomainGroups);
            _neverTargetGroupId = firstGroupId(_routing.neverDomainGroups);
        }
    } catch (...) {
        // The controller shows nothing for it either; the groups stay as they were.
    }
    if (!guard.attached())
        co_return;
    // Success and failure both come through here, so a failed restore also ends the busy state.
    _restoring = false;
    _redraw();
}

void SettingsPageState::changeKey() {
    spawn(_changeKey(), QStringLiteral("key change question"));
}

QCoro::Task<> SettingsPageState::_changeKey() {
    const Guard guard(*this);
    const bool yes = co_await _confirm(texts::changeKeyTitle, texts::settings::changeKeyText, texts::change,
                                       texts::cancel);
    // Only alive() is asked here: a confirmed key change goes ahead even if the page was closed
    // while the question was open. Closing needs attached(), which is asked anew because
    // onChangeKey may itself have closed the page.
    if (!yes || !guard.alive())
        co_return;
    if (_args.onChangeKey)
        _args.onChangeKey();
    // The controller tears the tunnel down on its own; the page leaves at once.
    if (guard.attached())
        Q_EMIT closeRequested();
}

void SettingsPageState::emergencyReset() {
    if (!_resetting)
        spawn(_emergencyReset(), QStringLiteral("emergency reset question"));
}

QCoro::Task<> SettingsPageState::_emergencyReset() {
    if (_resetting)
        co_return;
    const Guard guard(*this);
    const bool yes = co_await _confirm(texts::settings::resetTitle, texts::settings::resetText,
                                       texts::settings::reset, texts::cancel);
    // _resetting is set only after the answer, so two questions can be open at once. The first yes
    // sets it, and a second yes stops here.
    if (!yes || !guard.attached() || _resetting || !_args.onEmergencyReset)
        co_return;
    _resetting = true;
    _redraw();
    // The connection controller has already shown the failure.
    co_await ignoringFailure(_args.onEmergencyReset());
    if (!guard.attached())
        co_return;
    // ignoringFailure swallows an exception from the reset, so this line is reached after a failed
    // reset too.
    _resetting = false;
    _redraw();
}

// Repeated calls are harmless: the first clears _attached and emits closed(), later ones return
// early.
void SettingsPageState::pageClosed() {
    if (!_attached)
        return;
    _attached = false;
    Q_EMIT closed();
}

// Call this after changing state. The announcement comes last so that it also covers what the two
// target calls changed.
void SettingsPageState::_redraw() {
    _fixTargetAfterFrame(true);
    _fixTargetAfterFrame(false);
    m_announcer.announceChanges();
}
