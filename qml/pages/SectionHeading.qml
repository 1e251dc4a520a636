import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A heading above a group of settings, in the primary colour.
Label {
    required property var colors
    textFormat: Text.PlainText
    color: colors.primary
    font.pixelSize: 14
    font.weight: Font.DemiBold
    topPadding: 16
    bottomPadding: 4
    leftPadding: 16
    rightPadding: 16
    Layout.fillWidth: true
}
