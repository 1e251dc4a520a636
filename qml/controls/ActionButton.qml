import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Kiv

// An action of a banner or dialog in one of three kinds: "filled" (primary colour), "outlined" (1 px outline) or "text".
// While busy it is inactive but keeps its fill, and a small spinner in the on-primary colour (white in the
// light theme; the dark theme's light primary needs its dark on-primary) takes the place of its text.
Button {
    id: control

    property string kind: "outlined"
    property bool busy: false

    readonly property bool _filled: kind === "filled"
    readonly property color _disabledText: Qt.alpha(KivPalette.onSurface, 0.38)
    readonly property color _disabledFill: Qt.alpha(KivPalette.onSurface, 0.12)

    enabled: !busy
    font.capitalization: Font.MixedCase

    contentItem: Text {
        objectName: "buttonText"
        textFormat: Text.PlainText
        visible: !control.busy
        text: control.text
        font: control.font
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !control.enabled ? control._disabledText
                                : control._filled ? KivPalette.onPrimary : KivPalette.primary
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        radius: 2
        color: !control._filled ? "transparent"
                                : control.enabled || control.busy ? KivPalette.primary : control._disabledFill
        border.width: control.kind === "outlined" ? 1 : 0
        border.color: control.enabled ? KivPalette.outline : control._disabledFill

        // In the text's place, which is centred on the background as well.
        SpinningArc {
            objectName: "buttonSpinner"
            anchors.centerIn: parent
            diameter: 18
            lineWidth: 2
            color: KivPalette.onPrimary
            visible: control.busy
        }

        Ripple {
            clipRadius: 2
            width: parent.width
            height: parent.height
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control._filled ? Qt.alpha(KivPalette.onPrimary, 0.2) : control.Material.rippleColor
        }
    }
}
