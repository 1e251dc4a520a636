/*
 * Connects the tray controller to the connection controller through callbacks. They read state,
 * servers and selection from home when called, so the tray keeps no copy, and its menu actions
 * start home's own operations. The callbacks hold references, so home and the window must outlive
 * this object.
 */
#include "ui/home_tray.h"

#include "ui/home_page_state.h"
#include "core/spawn.h"
#include "desktop/app_window.h"
#include "desktop/tray_icon.h"

KivHomeTray::KivHomeTray(HomePageState& home, std::unique_ptr<TrayIcon> icon, AppWindow& window,
                         KivTrayTiming timing)
    : m_icon(std::move(icon)) {
    KivTrayController::Callbacks callbacks;
    callbacks.getState = [&home] { return shownState(home); };
    callbacks.getEndpoints = [&home] {
        QList<TrayEndpoint> endpoints;
        // Without a profile the server list stays empty.
        if (home.profile())
            for (const KivEndpoint& endpoint : home.profile()->normalEndpoints())
                endpoints.append({endpoint.id, endpoint.title});
        return endpoints;
    };
    callbacks.getSelectedEndpointId = [&home] { return home.selectedEndpointId(); };
    callbacks.onShowWindow = [&window] { spawn(showAndFocusWindow(window), QStringLiteral("show window")); };
    // A press while connecting takes the disconnect path, which also ends a start under way.
    callbacks.onToggleConnection = [&home]() -> QCoro::Task<> {
        // An engine still held while the state is Idle also counts as on, so the press stops it
        // instead of starting another.
        if (home.state() == VpnUiState::Connected || home.connection().tunnelRunning() ||
            home.state() == VpnUiState::Connecting)
            co_await home.disconnectVpn();
        else if (home.profile())
            co_await home.connectVpn();
    };
    callbacks.onSelectEndpoint = [&home, this](QString id) -> QCoro::Task<> {
        co_await home.chooseServer(id);
        // Refreshed only after the choice has completed, so the menu reads its outcome.
        co_await m_controller->refreshMenu(false);
    };
    callbacks.onExit = [&home]() -> QCoro::Task<> { co_await home.exitApp(); };
    m_controller = std::make_unique<KivTrayController>(*m_icon, std::move(callbacks), timing);
}

// Defined here because the header only forward-declares TrayIcon, which unique_ptr needs complete
// to delete.
KivHomeTray::~KivHomeTray() = default;

bool KivHomeTray::available() const {
    return m_icon->available();
}

VpnUiState KivHomeTray::shownState(const HomePageState& home) {
    // Tested first: with Idle and the engine still running during a disconnect, the next check
    // would answer Connected.
    if (home.connection().disconnecting())
        return VpnUiState::Idle;
    if (home.state() == VpnUiState::Idle && home.connection().tunnelRunning())
        return VpnUiState::Connected;
    return home.state();
}
