/*
 * Keeps a tray icon, its tooltip and its menu in step with a state read through callbacks, and
 * turns clicks and menu choices into callback calls. Icon updates queue one behind another on
 * m_iconChain, while menu rebuilds run at once when forced and otherwise wait for a timer. A menu
 * goes to the tray only when its key differs from m_menuKey, and not while m_menuOpen is set.
 * Until init has finished, unforced refreshes and notifications have no effect.
 */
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
    case VpnUiState::Idle:
        return texts::tray::idleToolTip;
    case VpnUiState::Connecting:
        return texts::tray::connectingToolTip;
    case VpnUiState::Connected:
        return texts::tray::connectedToolTip;
    // Failed shares the return after the switch, which also gives a value outside the enum an
    // answer.
    case VpnUiState::Failed:
        break;
    }
    return texts::tray::failedToolTip;
}

QString toggleLabel(VpnUiState state) {
    switch (state) {
    case VpnUiState::Connected:
        return texts::tray::disconnect;
    case VpnUiState::Connecting:
        return texts::tray::cancelConnect;
    case VpnUiState::Idle:
    case VpnUiState::Failed:
        break;
    }
    return texts::tray::connect;
}

// Everything the menu shows but the servers' titles, so a renamed server alone does not rebuild it.
QString menuKeyFor(VpnUiState state, bool showServers, const QList<TrayEndpoint>& endpoints,
                   const std::optional<QString>& selectedId) {
    QStringList parts{vpnUiStateName(state),
                      showServers ? QStringLiteral("servers") : QStringLiteral("noservers")};
    // With servers a and b, and b selected, the state's name is followed by |servers|b|a|b, so
    // another choice, order or set of servers gives another key.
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
            // The ep: prefix keeps server ids apart from the fixed keys show, toggle and exit;
            // onMenuItemChosen cuts it off again.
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
    : QObject(parent), m_tray(tray), m_callbacks(std::move(callbacks)), m_timing(timing),
      m_iconChain(std::make_shared<CompletionLatch>()) {
    // Checked once here, so the other methods can call them untested; an empty one would otherwise
    // throw only when it is first used.
    if (!m_callbacks.getState || !m_callbacks.getEndpoints || !m_callbacks.getSelectedEndpointId ||
        !m_callbacks.onShowWindow || !m_callbacks.onToggleConnection || !m_callbacks.onSelectEndpoint ||
        !m_callbacks.onExit)
        throw std::invalid_argument("KivTrayController needs all seven callbacks");
    // No update precedes the first one, so the chain starts with an open latch; a closed one would
    // leave the first icon step waiting for ever.
    m_iconChain->open();
    m_menuDebounce.setSingleShot(true);
    connect(&m_menuDebounce, &QTimer::timeout, this,
            [this] { spawn(applyMenu(), QStringLiteral("tray menu")); });
}

QCoro::Task<> KivTrayController::init() {
    if (m_initialized)
        co_return;
    m_tray.subscribe(this);
    co_await applyIcon(true);
    // Forced, because an unforced refresh returns at once while m_initialized is false.
    co_await refreshMenu(true);
    m_initialized = true;
}

QCoro::Task<> KivTrayController::refreshMenu(bool force) {
    if (!m_initialized && !force)
        co_return;
    co_await applyIcon(force);
    // Starting a running QTimer restarts it: with the default 400 ms, requests at 0, 300 and 600
    // ms give one rebuild at about 1000 ms.
    if (force)
        co_await applyMenu();
    else
        m_menuDebounce.start(m_timing.menuDebounce);
}

QCoro::Task<> KivTrayController::destroy() {
    if (!m_initialized)
        co_return;
    // Stopped before the await, so that a rebuild already scheduled does not fire while the tray
    // is being taken down.
    m_menuDebounce.stop();
    m_tray.unsubscribe(this);
    co_await m_tray.destroy();
    m_initialized = false;
}

void KivTrayController::showNotification(const QString& title, const QString& text) {
    if (m_initialized)
        m_tray.showNotification(title, text);
}

// Each call puts its own latch in as the tail and waits on the one it took out: of calls A, B and
// C, B waits for A's latch and C for B's. The swap comes before any wait, so updates run in the
// order of the calls.
QCoro::Task<> KivTrayController::applyIcon(bool force) {
    auto previous = std::exchange(m_iconChain, std::make_shared<CompletionLatch>());
    return queuedIconStep(std::move(previous), m_iconChain, force);
}

QCoro::Task<> KivTrayController::queuedIconStep(std::shared_ptr<CompletionLatch> previous,
                                                std::shared_ptr<CompletionLatch> done, bool force) {
    // The previous step's failure belongs to its own caller; here only its end matters.
    co_await previous->wait();
    std::exception_ptr failure;
    try {
        co_await iconStep(force);
    } catch (...) {
        failure = std::current_exception();
    }
    // Opened after a failure too, and before the rethrow; otherwise every later icon update would
    // wait for ever.
    done->open();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> KivTrayController::iconStep(bool force) {
    const VpnUiState state = m_callbacks.getState();
    // m_lastIconState is empty until an update succeeds, and an empty optional equals no state, so
    // the first update goes through even unforced.
    if (!force && m_lastIconState == state)
        co_return;
    co_await m_tray.setIcon(trayIconAsset(state));
    // The state may have moved on while the icon was being set.
    const VpnUiState current = m_callbacks.getState();
    if (current != state)
        co_await m_tray.setIcon(trayIconAsset(current));
    try {
        co_await m_tray.setToolTip(trayToolTip(current));
    } catch (...) {
        // A missing tooltip is cosmetic; the picture already tells the state.
    }
    // A setIcon that throws skips this line, so a picture that was not set is not recorded as
    // shown.
    m_lastIconState = current;
}

QCoro::Task<> KivTrayController::applyMenu() {
    if (m_menuOpen) {
        // The menu on screen is never replaced under the user's pointer.
        m_menuDirty = true;
        // showContextMenu makes up for the skipped rebuild once the popup has ended.
        co_return;
    }
    // All three are read before any await, so the key and the items describe the same moment.
    const VpnUiState state = m_callbacks.getState();
    const QList<TrayEndpoint> endpoints = m_callbacks.getEndpoints();
    const std::optional<QString> selectedId = m_callbacks.getSelectedEndpointId();
    const bool showServers = state == VpnUiState::Connected && !endpoints.isEmpty();
    const QString key = menuKeyFor(state, showServers, endpoints, selectedId);
    // An unset key equals no text, so the first menu, and the one after a failed attempt, are
    // sent.
    if (key == m_menuKey)
        co_return;
    // Recorded before the await, so a second call that arrives meanwhile with the same key does
    // not send the same menu again.
    m_menuKey = key;
    m_menuDirty = false;
    try {
        co_await m_tray.setContextMenu(menuItemsFor(state, showServers, endpoints, selectedId));
    } catch (...) {
        // The tray still holds an older menu: the next rebuild must not take it for this one.
        m_menuKey.reset();
        throw;
    }
}

QCoro::Task<> KivTrayController::showContextMenu() {
    // A flag still set from an earlier popup would make the forced refresh below only mark the
    // menu dirty instead of rebuilding it.
    m_menuOpen = false;
    std::exception_ptr failure;
    try {
        co_await refreshMenu(true);
        // Set after the refresh, so the popup opens with the fresh menu and only later changes are
        // held back.
        m_menuOpen = true;
        co_await m_tray.popUpContextMenu();
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after a failure as well, since a flag left set would hold back later rebuilds. The
    // failure is rethrown only after the held-back menu has been applied.
    m_menuOpen = false;
    if (m_menuDirty)
        co_await applyMenu();
    if (failure)
        std::rethrow_exception(failure);
}

void KivTrayController::onIconLeftDown() {
    // A click on the icon is taken as the end of any open menu, so the refresh below may replace
    // it.
    m_menuOpen = false;
    m_callbacks.onShowWindow();
    spawn(refreshMenu(true), QStringLiteral("tray refresh"));
}

void KivTrayController::onIconRightDown() {
    spawn(showContextMenu(), QStringLiteral("tray menu"));
}

void KivTrayController::onMenuItemChosen(const TrayMenuItem& item) {
    const QString& key = item.key;
    if (key.isEmpty())
        return;
    // A key that matches no branch has no effect. For ep:42, mid(3) drops the prefix and server 42
    // is selected.
    if (key == QLatin1String("show"))
        m_callbacks.onShowWindow();
    else if (key == QLatin1String("toggle"))
        spawn(m_callbacks.onToggleConnection(), QStringLiteral("tray toggle"));
    else if (key == QLatin1String("exit"))
        spawn(m_callbacks.onExit(), QStringLiteral("tray exit"));
    else if (key.startsWith(QLatin1String("ep:")))
        spawn(m_callbacks.onSelectEndpoint(key.mid(3)), QStringLiteral("tray server choice"));
}

QCoro::Task<> showAndFocusWindow(AppWindow& window) {
    // Shown before it is focused, since a window that is not on screen cannot take the focus.
    window.show();
    window.focus();
    co_return;
}

QCoro::Task<> saveCloseAction(PreferenceStore& store, CloseAction action) {
    // The enum's value is the index, so the order must follow CloseAction, and loadCloseAction
    // must compare with the same words.
    static const QString names[] = {QStringLiteral("ask"), QStringLiteral("hide"), QStringLiteral("exit")};
    store.setText(closeActionKey, names[int(action)]);
    co_return;
}

QCoro::Task<CloseAction> loadCloseAction(PreferenceStore& store) {
    const std::optional<QString> stored = store.text(closeActionKey);
    if (stored == QLatin1String("hide"))
        co_return CloseAction::Hide;
    if (stored == QLatin1String("exit"))
        co_return CloseAction::Exit;
    // A missing or unknown value ends here too, so the user is asked rather than a choice assumed.
    co_return CloseAction::Ask;
}

QString trayIconAsset(VpnUiState state) {
    // The names must stay in the order of VpnUiState, whose value is the index; any value from 3
    // up gives tray_failed.
    static const char* const names[] = {"tray_idle", "tray_connecting", "tray_connected"};
    const int position = int(state);
    const char* name = position < 3 ? names[position] : "tray_failed";
    return QStringLiteral("assets/icons/") + QLatin1String(name) + QStringLiteral(".ico");
}
