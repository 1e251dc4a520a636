import QtQuick
import Kiv

// The power button of the home view, drawn from the connection state alone. Every tap is reported in
// every state; what it does is the connection controller's decision.
CircleButton {
    id: power
    objectName: "powerConnectButton"

    // The connection state; the lists below are in the order of its keys.
    property int vpnState: VpnUi.Idle

    readonly property bool _connecting: vpnState === VpnUi.Connecting
    readonly property bool _connected: vpnState === VpnUi.Connected
    readonly property color _stateColor: KivPalette.connectionColor(vpnState)

    label: ["Подключить", "Отменить", "Отключить", "Повторить"][vpnState]
    iconSource: "image://icons/power"
    iconSize: 72
    iconColor: _stateColor
    // The connected fill is laid over the surface here so the glow does not show through it.
    fillColor: _connected ? Qt.tint(KivPalette.surface, Qt.alpha(_stateColor, 0.12)) : KivPalette.surface
    ringColor: Qt.alpha(_stateColor, _connected ? 0.55 : 0.35)
    ringWidth: _connected ? 3 : 2
    glowColor: _stateColor
    glowStrength: _connected ? 0.22 : _connecting ? 0.28 : 0
    glowBlur: _connected ? 22 : 28
    glowSpread: _connecting ? 2 : 0
    spinning: _connecting
    spinnerColor: Qt.alpha(_stateColor, 0.55)
}
