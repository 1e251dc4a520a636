pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// The session time with every digit in a cell of the same width, so the text does not shift as it ticks.
Row {
    id: clock
    property string text
    property color color

    Label {
        id: probe
        textFormat: Text.PlainText
        visible: false
        font.pixelSize: 15
    }
    TextMetrics {
        id: widestDigit
        font: probe.font
        text: "0"
    }
    Repeater {
        model: clock.text.split("")
        Label {
            id: character
            required property string modelData
            textFormat: Text.PlainText
            text: character.modelData
            font: probe.font
            color: clock.color
            width: character.modelData >= "0" && character.modelData <= "9" ? widestDigit.advanceWidth : character.implicitWidth
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
