import QtQuick
import QtQuick.Controls
import Kiv

// A transient message at the bottom of the window; a new message replaces the shown one.
Rectangle {
    id: bar
    objectName: "messageBar"
    property int durationMs: 4000
    property alias text: label.text

    function show(message) {
        label.text = message
        opacity = 1
        hideTimer.restart()
    }

    parent: Overlay.overlay
    z: 100
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 16
    width: Math.min(parent ? parent.width - 32 : 328, 480)
    height: label.implicitHeight + 28
    radius: 6
    color: KivPalette.inverseSurface
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }

    Label {
        id: label
        textFormat: Text.PlainText
        anchors.fill: parent
        anchors.margins: 14
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        color: KivPalette.inverseOnSurface
    }

    Timer {
        id: hideTimer
        interval: bar.durationMs
        onTriggered: bar.opacity = 0
    }
}
