import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kiv

// A pill-shaped button filled in the secondary container colour, with mixed-case text.
Button {
    id: button
    font.capitalization: Font.MixedCase
    icon.color: KivPalette.onSecondaryContainer
    Material.foreground: KivPalette.onSecondaryContainer

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: KivPalette.secondaryContainer
        opacity: button.enabled ? 1 : 0.5
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: KivPalette.onSecondaryContainer
            opacity: button.down ? 0.12 : button.hovered ? 0.08 : 0
        }
    }
}
