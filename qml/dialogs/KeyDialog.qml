import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kiv

// The typed-key dialog: the field's text on "Войти" or Enter, nothing when cancelled or dismissed.
QuestionDialog {
    id: dialog
    objectName: "keyDialog"
    title: "Ключ доступа"

    signal answered(int question, bool given, string text)

    function ask(number, prefill) {
        field.text = prefill
        openFor(number)
        field.forceActiveFocus()
    }

    function submit() {
        const text = field.text
        choose(number => answered(number, true, text))
    }

    onDismissed: number => answered(number, false, "")
    onOpened: field.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 4
        Label {
            textFormat: Text.PlainText
            text: "8 символов"
            font.pixelSize: 12
            color: KivPalette.primary
        }
        TextField {
            id: field
            objectName: "keyField"
            Layout.fillWidth: true
            inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
            selectByMouse: true
            onAccepted: dialog.submit()
        }
    }

    footer: QuestionButtons {
        ActionButton {
            objectName: "keyCancel"
            text: "Отмена"
            kind: "text"
            onClicked: dialog.choose(number => dialog.answered(number, false, ""))
        }
        ActionButton {
            objectName: "keySubmit"
            text: "Войти"
            kind: "text"
            onClicked: dialog.submit()
        }
    }
}
