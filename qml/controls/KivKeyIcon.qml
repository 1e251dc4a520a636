import QtQuick
import QtQuick.Controls.impl
import Kiv

// The key image in a square of `size`, its own colours replaced by one tint: the theme's on-surface
// colour unless a colour is given.
Item {
    id: icon
    objectName: "kivKeyIcon"

    property real size: 24
    property color color: KivPalette.onSurface

    implicitWidth: size
    implicitHeight: size

    IconImage {
        objectName: "image"
        anchors.fill: parent
        source: "image://icons/kiv_key"
        sourceSize.width: icon.size
        sourceSize.height: icon.size
        color: icon.color
    }
}
