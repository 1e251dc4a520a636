import QtQuick
import QtQuick.Controls
import Kiv

// The card of the main screen's banners: a heading, a message and two actions of equal width. It only
// sizes itself; its place is width min(340, window width - 32), bottom centre, 20 above the window's edge.
Item {
    id: card

    property alias heading: headingText.text
    property alias message: messageText.text
    property color outlineColor: KivPalette.outlineVariant
    property alias secondaryButton: secondary
    property alias primaryButton: primary

    signal secondaryClicked()
    signal primaryClicked()

    readonly property int _padding: 16

    implicitWidth: 340
    implicitHeight: content.implicitHeight + 2 * _padding

    SoftShadow {
        anchors.fill: parent
        radius: 20
        color: KivPalette.shadow
        strength: 0.14
        blur: 18
        offsetY: 4
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: KivPalette.surface
        border.width: 1
        border.color: card.outlineColor
    }

    Column {
        id: content
        x: card._padding
        y: card._padding
        width: card.width - 2 * card._padding
        spacing: 6

        Label {
            id: headingText
            objectName: "heading"
            textFormat: Text.PlainText
            width: parent.width
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: KivPalette.onSurface
            wrapMode: Text.Wrap
        }
        Label {
            id: messageText
            objectName: "message"
            textFormat: Text.PlainText
            width: parent.width
            font.pixelSize: 14
            color: KivPalette.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Row {
            id: actions
            width: parent.width
            spacing: 8
            topPadding: 4

            ActionButton {
                id: secondary
                width: (actions.width - actions.spacing) / 2
                onClicked: card.secondaryClicked()
            }
            ActionButton {
                id: primary
                width: (actions.width - actions.spacing) / 2
                kind: "filled"
                onClicked: card.primaryClicked()
            }
        }
    }
}
