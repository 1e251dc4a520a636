import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kiv

// A yes/no question; Escape answers no, a click beside it does nothing.
QuestionDialog {
    id: dialog
    objectName: "confirmDialog"
    closePolicy: Popup.CloseOnEscape

    property alias text: message.text
    property string yesLabel
    property string noLabel

    signal answered(int question, bool yes)

    function ask(number, title, text, yesLabel, noLabel) {
        dialog.title = title
        dialog.text = text
        dialog.yesLabel = yesLabel
        dialog.noLabel = noLabel
        openFor(number)
    }

    onDismissed: number => answered(number, false)

    Label {
        id: message
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.Wrap
        color: KivPalette.onSurfaceVariant
    }

    footer: QuestionButtons {
        ActionButton {
            objectName: "confirmNo"
            text: dialog.noLabel
            kind: "text"
            onClicked: dialog.choose(number => dialog.answered(number, false))
        }
        ActionButton {
            objectName: "confirmYes"
            text: dialog.yesLabel
            kind: "filled"
            onClicked: dialog.choose(number => dialog.answered(number, true))
        }
    }
}
