import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A pill-shaped button filled in the secondary container colour, with mixed-case text.
Button {
    id: button
    required property var colors
    font.capitalization: Font.MixedCase
    icon.color: button.colors.onSecondaryContainer
    Material.foreground: button.colors.onSecondaryContainer

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: button.colors.secondaryContainer
        opacity: button.enabled ? 1 : 0.5
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.colors.onSecondaryContainer
            opacity: button.down ? 0.12 : button.hovered ? 0.08 : 0
        }
    }
}
