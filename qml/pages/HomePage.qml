import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The main screen: a title bar with the settings button and the central view.
Page {
    id: page
    objectName: "homePage"
    required property var colors
    background: Rectangle { color: page.colors.surface }

    header: ToolBar {
        Material.background: page.colors.surface
        Material.foreground: page.colors.onSurface
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                text: "Kiv"
                font.pixelSize: 22
                color: page.colors.onSurface
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "settingsButton"
                icon.source: "qrc:/assets/icons/settings.svg"
                icon.color: page.colors.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: "Настройки"
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 8

        Label {
            text: "Kiv"
            font.pixelSize: 34
            font.weight: Font.DemiBold
            color: page.colors.onSurface
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Добавь ключ, чтобы подключиться"
            color: page.colors.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.preferredHeight: 16 }
        Rectangle {
            objectName: "addKeyButton"
            width: 168
            height: 168
            radius: 84
            color: page.colors.surface
            border.width: 2
            border.color: Qt.rgba(0x2F / 255, 0x6F / 255, 0xED / 255, 0.40)
            Layout.alignment: Qt.AlignHCenter
            Image {
                anchors.centerIn: parent
                source: "qrc:/assets/icons/plus.svg"
                sourceSize: Qt.size(80, 80)
            }
        }
        Item { Layout.preferredHeight: 8 }
        Label {
            text: "Нажми +, чтобы добавить ключ"
            color: page.colors.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
