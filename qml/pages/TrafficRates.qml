pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// The download and upload rates side by side, each in a cell as wide as the widest figure it shows, so
// neither the arrows nor the other rate move as the figures change.
Row {
    id: rates
    property string download
    property string upload
    property color color
    spacing: 12

    TextMetrics {
        id: widest
        font.pixelSize: 13
        text: "↓ 999,9 КБ/с"
    }
    Label {
        objectName: "downloadRate"
        textFormat: Text.PlainText
        text: "↓ " + rates.download
        font: widest.font
        color: rates.color
        width: Math.ceil(widest.advanceWidth)
    }
    Label {
        objectName: "uploadRate"
        textFormat: Text.PlainText
        text: "↑ " + rates.upload
        font: widest.font
        color: rates.color
        width: Math.ceil(widest.advanceWidth)
    }
}
