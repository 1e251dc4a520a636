import QtQuick
import QtQuick.Layouts

Rectangle {
    required property var colors
    color: colors.outlineVariant
    implicitHeight: 1
    Layout.fillWidth: true
    Layout.topMargin: 8
}
