import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.impl
import QtQuick.Layouts
import Kiv

// The three ways to add a key, as a sheet from the bottom edge. Each entry closes the sheet first.
Drawer {
    id: sheet
    objectName: "addKeySheet"

    signal qrChosen()
    signal clipboardChosen()
    signal typingChosen()

    // Closes the sheet, then sends the entry's signal.
    function choose(send) {
        close()
        send()
    }

    edge: Qt.BottomEdge
    width: parent ? parent.width : 360
    height: entries.implicitHeight + 32
    Material.background: KivPalette.surfaceContainerLow
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
    Material.foreground: KivPalette.onSurface

    component Entry: ItemDelegate {
        id: entry
        property string iconName
        property string subtitle
        signal chosen()
        Layout.fillWidth: true
        onClicked: chosen()
        contentItem: RowLayout {
            spacing: 16
            IconImage {
                source: "image://icons/" + entry.iconName
                sourceSize.width: 24
                sourceSize.height: 24
                color: KivPalette.onSurfaceVariant
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    textFormat: Text.PlainText
                    text: entry.text
                    Layout.fillWidth: true
                    font.pixelSize: 16
                    color: KivPalette.onSurface
                }
                Label {
                    textFormat: Text.PlainText
                    visible: entry.subtitle !== ""
                    Layout.fillWidth: true
                    text: entry.subtitle
                    font.pixelSize: 13
                    color: KivPalette.onSurfaceVariant
                }
            }
        }
    }

    ColumnLayout {
        id: entries
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 16
        spacing: 0
        Entry {
            objectName: "addKeyQr"
            iconName: "qr"
            text: "QR из файла"
            subtitle: "Выбери скрин/фото с QR"
            onChosen: sheet.choose(sheet.qrChosen)
        }
        Entry {
            objectName: "addKeyClipboard"
            iconName: "paste"
            text: "Из буфера обмена"
            onChosen: sheet.choose(sheet.clipboardChosen)
        }
        Entry {
            objectName: "addKeyTyped"
            iconName: "keyboard"
            text: "Ввести вручную"
            onChosen: sheet.choose(sheet.typingChosen)
        }
    }
}
