import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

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
        width: parent.width
        wrapMode: Text.Wrap
        color: dialog.colors.onSurfaceVariant
    }

    footer: DialogButtonBox {
        Material.background: "transparent"
        Button {
            objectName: "confirmNo"
            text: dialog.noLabel
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.choose(number => dialog.answered(number, false))
        }
        Button {
            objectName: "confirmYes"
            text: dialog.yesLabel
            highlighted: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.choose(number => dialog.answered(number, true))
        }
    }
}
