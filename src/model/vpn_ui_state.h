#pragma once

#include <QObject>
#include <QString>

namespace VpnUi {
Q_NAMESPACE

// The connection state every view and the tray show. The order matters: views and the tray icon choose by
// position.
enum class State {
    Idle,       // nothing running, no tunnel
    Connecting, // a connect, reconnect, disconnect or emergency reset is running
    Connected,  // tunnel up
    Failed,     // the last operation failed
};
Q_ENUM_NS(State)

} // namespace VpnUi

using VpnUiState = VpnUi::State;

inline QString vpnUiStateName(VpnUiState state) {
    switch (state) {
    case VpnUiState::Idle:
        return QStringLiteral("idle");
    case VpnUiState::Connecting:
        return QStringLiteral("connecting");
    case VpnUiState::Connected:
        return QStringLiteral("connected");
    case VpnUiState::Failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("failed");
}
