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
    // One cell per character, kept while the length stays: a tick changes the cells' texts, it does not
    // build them again.
    Repeater {
        model: clock.text.length
        Label {
            id: character
            required property int index
            readonly property string glyph: clock.text.charAt(character.index)
            textFormat: Text.PlainText
            text: character.glyph
            font: probe.font
            color: clock.color
            width: character.glyph >= "0" && character.glyph <= "9" ? widestDigit.advanceWidth : character.implicitWidth
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
