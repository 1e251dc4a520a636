#pragma once

#include <QString>

// The connection state every view and the tray show. The order matters: views and the tray icon choose by
// position.
enum class VpnUiState {
    idle,       // nothing running, no tunnel
    connecting, // a connect, reconnect, disconnect or emergency reset is running
    connected,  // tunnel up
    failed,     // the last operation failed
};

inline QString vpnUiStateName(VpnUiState state) {
    switch (state) {
    case VpnUiState::idle:
        return QStringLiteral("idle");
    case VpnUiState::connecting:
        return QStringLiteral("connecting");
    case VpnUiState::connected:
        return QStringLiteral("connected");
    case VpnUiState::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("failed");
}
