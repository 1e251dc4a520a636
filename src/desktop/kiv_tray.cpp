#include "desktop/kiv_tray.h"

#include "core/completion_latch.h"
#include "core/spawn.h"
#include "desktop/app_window.h"
#include "desktop/tray_texts.h"
#include "platform/preference_store.h"

#include <exception>
#include <stdexcept>

namespace {

const QString closeActionKey = QStringLiteral("close_action");

QString trayToolTip(VpnUiState state) {
    switch (state) {
    case VpnUiState::idle:
        return texts::tray::idleToolTip;
    case VpnUiState::connecting:
        return texts::tray::connectingToolTip;
    case VpnUiState::connected:
        return texts::tray::connectedToolTip;
    case VpnUiState::failed:
        break;
    }
    return texts::tray::failedToolTip;
}

QString toggleLabel(VpnUiState state) {
    switch (state) {
    case VpnUiState::connected:
        return texts::tray::disconnect;
    case VpnUiState::connecting:
        return texts::tray::cancelConnect;
    case VpnUiState::idle:
    case VpnUiState::failed:
        break;
    }
    return texts::tray::connect;
}

// Everything the menu shows but the servers' titles, so a renamed server alone does not rebuild it.
QString menuKeyFor(VpnUiState state, bool showServers, const QList<TrayEndpoint>& endpoints,
                   const std::optional<QString>& selectedId) {
    QStringList parts{vpnUiStateName(state),
                      showServers ? QStringLiteral("servers") : QStringLiteral("noservers")};
    if (showServers) {
        parts.append(selectedId.value_or(QString()));
        for (const TrayEndpoint& endpoint : endpoints)
            parts.append(endpoint.id);
    }
    return parts.join(QLatin1Char('|'));
}

QList<TrayMenuItem> menuItemsFor(VpnUiState state, bool showServers, const QList<TrayEndpoint>& endpoints,
                                 const std::optional<QString>& selectedId) {
    QList<TrayMenuItem> items{TrayMenuItem::normal(QStringLiteral("show"), texts::tray::showWindow),
                              TrayMenuItem::separator(),
                              TrayMenuItem::normal(QStringLiteral("toggle"), toggleLabel(state))};
    if (showServers) {
        items.append(TrayMenuItem::separator());
        for (const TrayEndpoint& endpoint : endpoints) {
            const bool selected = selectedId && *selectedId == endpoint.id;
            items.append(
                TrayMenuItem::normal(QStringLiteral("ep:") + endpoint.id,
                                     selected ? texts::tray::selectedMark + endpoint.title : endpoint.title));
        }
    }
    items.append(TrayMenuItem::separator());
    items.append(TrayMenuItem::normal(QStringLiteral("exit"), texts::tray::exit));
    return items;
}

} // namespace

KivTrayController::KivTrayController(TrayIcon& tray, Callbacks callbacks, KivTrayTiming timing,
                                     QObject* parent)
    : QObject(parent), _tray(tray), _callbacks(std::move(callbacks)), _timing(timing),
      _iconChain(std::make_shared<CompletionLatch>()) {
    if (!_callbacks.getState || !_callbacks.getEndpoints || !_callbacks.getSelectedEndpointId ||
        !_callbacks.onShowWindow || !_callbacks.onToggleConnection || !_callbacks.onSelectEndpoint ||
        !_callbacks.onExit)
        throw std::invalid_argument("KivTrayController needs all seven callbacks");
    _iconChain->open();
    _menuDebounce.setSingleShot(true);
    connect(&_menuDebounce, &QTimer::timeout, this,
            [this] { spawn(_applyMenu(), QStringLiteral("tray menu")); });
}

QCoro::Task<> KivTrayController::init() {
    if (_initialized)
        co_return;
    _tray.subscribe(this);
    co_await _applyIcon(true);
    co_await refreshMenu(true);
    _initialized = true;
}

QCoro::Task<> KivTrayController::refreshMenu(bool force) {
    if (!_initialized && !force)
        co_return;
    co_await _applyIcon(force);
    if (force)
        co_await _applyMenu();
    else
        _menuDebounce.start(_timing.menuDebounce);
}

QCoro::Task<> KivTrayController::destroy() {
    if (!_initialized)
        co_return;
    _menuDebounce.stop();
    _tray.unsubscribe(this);
    co_await _tray.destroy();
    _initialized = false;
}

QCoro::Task<> KivTrayController::_applyIcon(bool force) {
    auto previous = std::exchange(_iconChain, std::make_shared<CompletionLatch>());
    return _queuedIconStep(std::move(previous), _iconChain, force);
}

QCoro::Task<> KivTrayController::_queuedIconStep(std::shared_ptr<CompletionLatch> previous,
                                                 std::shared_ptr<CompletionLatch> done, bool force) {
    // The previous step's failure belongs to its own caller; here only its end matters.
    co_await previous->wait();
    std::exception_ptr failure;
    try {
        co_await _iconStep(force);
    } catch (...) {
        failure = std::current_exception();
    }
    done->open();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> KivTrayController::_iconStep(bool force) {
    const VpnUiState state = _callbacks.getState();
    if (!force && _lastIconState == state)
        co_return;
    co_await _tray.setIcon(_trayIconAsset(state));
    // The state may have moved on while the icon was being set.
    const VpnUiState current = _callbacks.getState();
    if (current != state)
        co_await _tray.setIcon(_trayIconAsset(current));
    try {
        co_await _tray.setToolTip(trayToolTip(current));
    } catch (...) {
        // A missing tooltip is cosmetic; the picture already tells the state.
    }
    _lastIconState = current;
}

QCoro::Task<> KivTrayController::_applyMenu() {
    if (_menuOpen) {
        // The menu on screen is never replaced under the user's pointer.
        _menuDirty = true;
        co_return;
    }
    const VpnUiState state = _callbacks.getState();
    const QList<TrayEndpoint> endpoints = _callbacks.getEndpoints();
    const std::optional<QString> selectedId = _callbacks.getSelectedEndpointId();
    const bool showServers = state == VpnUiState::connected && !endpoints.isEmpty();
    const QString key = menuKeyFor(state, showServers, endpoints, selectedId);
    if (key == _menuKey)
        co_return;
    _menuKey = key;
    _menuDirty = false;
    try {
        co_await _tray.setContextMenu(menuItemsFor(state, showServers, endpoints, selectedId));
    } catch (...) {
        // The tray still holds an older menu: the next rebuild must not take it for this one.
        _menuKey.reset();
        throw;
    }
}

QCoro::Task<> KivTrayController::_showContextMenu() {
    _menuOpen = false;
    std::exception_ptr failure;
    try {
        co_await refreshMenu(true);
        _menuOpen = true;
        co_await _tray.popUpContextMenu();
    } catch (...) {
        failure = std::current_exception();
    }
    _menuOpen = false;
    if (_menuDirty)
        co_await _applyMenu();
    if (failure)
        std::rethrow_exception(failure);
}

void KivTrayController::onIconLeftDown() {
    _menuOpen = false;
    _callbacks.onShowWindow();
    spawn(refreshMenu(true), QStringLiteral("tray refresh"));
}

void KivTrayController::onIconRightDown() {
    spawn(_showContextMenu(), QStringLiteral("tray menu"));
}

void KivTrayController::onMenuItemChosen(const TrayMenuItem& item) {
    const QString& key = item.key;
    if (key.isEmpty())
        return;
    if (key == QLatin1String("show"))
        _callbacks.onShowWindow();
    else if (key == QLatin1String("toggle"))
        spawn(_callbacks.onToggleConnection(), QStringLiteral("tray toggle"));
    else if (key == QLatin1String("exit"))
        spawn(_callbacks.onExit(), QStringLiteral("tray exit"));
    else if (key.startsWith(QLatin1String("ep:")))
        spawn(_callbacks.onSelectEndpoint(key.mid(3)), QStringLiteral("tray server choice"));
}

QCoro::Task<> showAndFocusWindow(AppWindow& window) {
    window.show();
    window.focus();
    co_return;
}

QCoro::Task<> saveCloseAction(PreferenceStore& store, CloseAction action) {
    static const QString names[] = {QStringLiteral("ask"), QStringLiteral("hide"), QStringLiteral("exit")};
    store.setText(closeActionKey, names[int(action)]);
    co_return;
}

QCoro::Task<CloseAction> loadCloseAction(PreferenceStore& store) {
    const std::optional<QString> stored = store.text(closeActionKey);
    if (stored == QLatin1String("hide"))
        co_return CloseAction::hide;
    if (stored == QLatin1String("exit"))
        co_return CloseAction::exit;
    co_return CloseAction::ask;
}

QString _trayIconAsset(VpnUiState state) {
    static const char* const names[] = {"tray_idle", "tray_connecting", "tray_connected"};
    const int position = int(state);
    const char* name = position < 3 ? names[position] : "tray_failed";
    return QStringLiteral("assets/icons/") + QLatin1String(name) + QStringLiteral(".ico");
}
