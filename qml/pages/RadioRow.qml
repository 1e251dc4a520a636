import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A radio button in a settings list. Its text is drawn as plain text (server titles come from the
// service): the style's own text item would render markup.
RadioButton {
    id: row
    topPadding: 6
    bottomPadding: 6
    Layout.leftMargin: 8

    contentItem: Text {
        leftPadding: row.indicator && !row.mirrored ? row.indicator.width + row.spacing : 0
        rightPadding: row.indicator && row.mirrored ? row.indicator.width + row.spacing : 0
        text: row.text
        textFormat: Text.PlainText
        font: row.font
        color: row.enabled ? row.Material.foreground : row.Material.hintTextColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
