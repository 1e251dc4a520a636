import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kiv

// A modal dialog that answers one numbered question of the application. Closing it without a choice
// answers as dismissed; a new question while one is open dismisses the older one first.
Dialog {
    id: dialog
    property int question: -1

    signal dismissed(int question)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 312, 360)
    modal: true
    // The platform's dimming is light in the dark theme; a dark scrim suits both.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
    Material.background: KivPalette.surfaceContainerHigh
    Material.foreground: KivPalette.onSurface

    function openFor(number) {
        dismissOpenQuestion()
        question = number
        open()
    }

    // Closes the dialog and gives the question's number to `send` with the user's choice.
    function choose(send) {
        const number = question
        question = -1
        close()
        if (number >= 0)
            send(number)
    }

    function dismissOpenQuestion() {
        const number = question
        question = -1
        if (number >= 0)
            dismissed(number)
    }

    onClosed: dismissOpenQuestion()
}
