#pragma once

#include "model/close_action.h"
#include "model/proxy_mode.h"
#include "model/vpn_ui_state.h"
#include "ui/theme/kiv_theme.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The model's enums as QML sees them: VpnUi.Idle, VpnUi.Connecting, VpnUi.Connected, VpnUi.Failed.
namespace VpnUiForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(VpnUi)
QML_NAMED_ELEMENT(VpnUi)
} // namespace VpnUiForeign

// Routing.Whitelist, Routing.Blacklist.
namespace RoutingForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Routing)
QML_NAMED_ELEMENT(Routing)
} // namespace RoutingForeign

// Close.Ask, Close.Hide, Close.Exit.
namespace CloseForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Close)
QML_NAMED_ELEMENT(Close)
} // namespace CloseForeign

// Theme.Light, Theme.Dark, Theme.System, Theme.Automatic.
namespace ThemeForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Theme)
QML_NAMED_ELEMENT(Theme)
} // namespace ThemeForeign
