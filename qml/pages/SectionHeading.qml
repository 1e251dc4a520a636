import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kiv

// A heading above a group of settings, in the primary colour.
Label {
    textFormat: Text.PlainText
    color: KivPalette.primary
    font.pixelSize: 14
    font.weight: Font.DemiBold
    topPadding: 16
    bottomPadding: 4
    leftPadding: 16
    rightPadding: 16
    Layout.fillWidth: true
}
