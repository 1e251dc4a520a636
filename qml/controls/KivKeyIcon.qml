import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.impl

// The key image in a square of `size`, its own colours replaced by one tint: the theme's on-surface
// colour unless a colour is given.
Item {
    id: icon
    objectName: "kivKeyIcon"

    property real size: 24
    // The palette map; without it the tint follows the Material foreground.
    property var colors: null
    property color color: colors ? colors.onSurface : Material.foreground

    implicitWidth: size
    implicitHeight: size

    IconImage {
        objectName: "image"
        anchors.fill: parent
        source: "qrc:/assets/icons/kiv_key.svg"
        sourceSize: Qt.size(icon.size, icon.size)
        color: icon.color
    }
}
