import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Kiv

// The large round button of the main screen: a 168 circle with a ring, an optional glow and spinning ring
// around a tinted icon. The round buttons built on it only map what they are given to these looks.
Item {
    id: button

    property string label
    property url iconSource
    property int iconSize: 72
    property color iconColor
    property real iconOpacity: 1
    property color fillColor: KivPalette.surface
    property color ringColor
    property real ringWidth: 2
    property color glowColor
    property real glowStrength: 0
    property real glowBlur: 0
    property real glowSpread: 0
    property bool spinning: false
    property color spinnerColor
    // False while busy: taps do nothing, the look stays.
    property bool interactive: true

    signal pressed()

    implicitWidth: 168
    implicitHeight: 168

    // Reachable with Tab and pressed with Space or Enter, like any button.
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (button.enabled && button.interactive)
            button.pressed()
    }

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (button.enabled && button.interactive) button.pressed()

    SoftShadow {
        objectName: "glow"
        anchors.fill: face
        radius: width / 2
        color: button.glowColor
        strength: button.glowStrength
        blur: button.glowBlur
        spread: button.glowSpread
        Behavior on color { ColorAnimation { duration: 280; easing.type: Easing.OutCubic } }
        Behavior on strength { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
        Behavior on blur { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
        Behavior on spread { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    }

    Rectangle {
        id: face
        objectName: "face"
        width: 168
        height: 168
        anchors.centerIn: parent
        radius: width / 2
        color: button.fillColor
        Behavior on color { ColorAnimation { duration: 280; easing.type: Easing.OutCubic } }
    }

    // Drawn apart from the face so a translucent ring lies over the fill, not beside it.
    Rectangle {
        objectName: "ring"
        anchors.fill: face
        radius: width / 2
        color: "transparent"
        border.color: button.ringColor
        border.width: button.ringWidth
        Behavior on border.color { ColorAnimation { duration: 280; easing.type: Easing.OutCubic } }
        Behavior on border.width { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    }

    Rectangle {
        objectName: "focusRing"
        anchors.centerIn: face
        width: face.width + 10
        height: width
        radius: width / 2
        color: "transparent"
        border.color: KivPalette.primary
        border.width: 2
        visible: button.activeFocus
    }

    IconImage {
        objectName: "icon"
        anchors.centerIn: face
        source: button.iconSource
        sourceSize.width: button.iconSize
        sourceSize.height: button.iconSize
        color: button.iconColor
        opacity: button.iconOpacity
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on opacity { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    }

    // Made while the button spins, so the spinner's shapes stay out of the start-up.
    Loader {
        id: spinner
        objectName: "spinner"
        anchors.centerIn: face
        active: button.spinning
        visible: button.spinning
        Component.onCompleted: setSource("SpinningArc.qml", { diameter: 148, lineWidth: 2.5 })
    }

    Binding {
        target: spinner.item
        property: "color"
        value: button.spinnerColor
        when: spinner.item !== null
    }

    MouseArea {
        id: touch
        objectName: "touch"
        anchors.fill: face
        enabled: button.interactive
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        // Only the circle answers, not the corners of its square.
        containmentMask: QtObject {
            function contains(point: point): bool {
                const r = face.width / 2
                return Math.pow(point.x - r, 2) + Math.pow(point.y - r, 2) <= r * r
            }
        }
        onClicked: button.pressed()
    }

    ToolTip {
        objectName: "toolTip"
        text: button.label
        visible: touch.containsMouse
        delay: Application.styleHints.mousePressAndHoldInterval
    }
}
