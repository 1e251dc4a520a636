import QtQuick
import QtQuick.Layouts
import Kiv

Rectangle {
    color: KivPalette.outlineVariant
    implicitHeight: 1
    Layout.fillWidth: true
    Layout.topMargin: 8
}
