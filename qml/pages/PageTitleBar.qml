import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kiv

// The title bar of a pushed page: the back arrow, the title and the page's own actions at the end.
ToolBar {
    id: bar
    property string title
    default property alias actions: actionRow.data
    signal back()

    Material.background: KivPalette.surface
    Material.foreground: KivPalette.onSurface
    Material.elevation: 0

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 8
        spacing: 4
        ToolButton {
            objectName: "backButton"
            icon.source: "image://icons/arrow_back"
            icon.color: KivPalette.onSurface
            onClicked: bar.back()
        }
        Label {
            textFormat: Text.PlainText
            text: bar.title
            font.pixelSize: 20
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 14
            color: KivPalette.onSurface
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        RowLayout {
            id: actionRow
            spacing: 4
        }
    }
}
