import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A radio button in a settings list, with an optional note at its far end (a server's latency). Its text
// is drawn as plain text (server titles come from the service): the style's own text item would render
// markup.
RadioButton {
    id: row
    property string trailingText
    topPadding: 6
    bottomPadding: 6
    rightPadding: 16
    Layout.leftMargin: 8

    contentItem: RowLayout {
        spacing: 8
        Text {
            leftPadding: row.indicator && !row.mirrored ? row.indicator.width + row.spacing : 0
            rightPadding: row.indicator && row.mirrored ? row.indicator.width + row.spacing : 0
            text: row.text
            textFormat: Text.PlainText
            font: row.font
            color: row.enabled ? row.Material.foreground : row.Material.hintTextColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            Layout.fillWidth: true
        }
        Text {
            objectName: "trailing"
            visible: row.trailingText !== ""
            text: row.trailingText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: row.Material.hintTextColor
            verticalAlignment: Text.AlignVCenter
        }
    }
}
