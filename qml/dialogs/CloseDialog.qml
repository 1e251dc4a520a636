import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kiv

// Hide to the tray or exit, optionally remembered. Escape answers nothing; a click beside it does nothing.
QuestionDialog {
    id: dialog
    objectName: "closeDialog"
    closePolicy: Popup.CloseOnEscape

    property alias text: message.text
    property alias rememberLabel: remember.text
    property string hideLabel
    property string exitLabel

    signal answered(int question, int action, bool remember)

    function ask(number, title, text, rememberLabel, hideLabel, exitLabel) {
        dialog.title = title
        dialog.text = text
        dialog.rememberLabel = rememberLabel
        dialog.hideLabel = hideLabel
        dialog.exitLabel = exitLabel
        remember.checked = false
        openFor(number)
    }

    onDismissed: number => answered(number, Close.Ask, false)

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Label {
            id: message
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: KivPalette.onSurfaceVariant
        }
        CheckBox {
            id: remember
            objectName: "closeRemember"
            Layout.leftMargin: -8
        }
    }

    footer: QuestionButtons {
        ActionButton {
            objectName: "closeHide"
            text: dialog.hideLabel
            kind: "text"
            onClicked: {
                const ticked = remember.checked
                dialog.choose(number => dialog.answered(number, Close.Hide, ticked))
            }
        }
        ActionButton {
            objectName: "closeExit"
            text: dialog.exitLabel
            kind: "filled"
            onClicked: {
                const ticked = remember.checked
                dialog.choose(number => dialog.answered(number, Close.Exit, ticked))
            }
        }
    }
}
