import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "pages"
import "dialogs"

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Kiv"
    width: 400
    height: 640
    minimumWidth: 360
    minimumHeight: 480
    visible: true

    // Set by the application once the connection controller and its dialogs exist.
    property QtObject home: null
    property QtObject homeUi: null

    readonly property var colors: kivPalette.colors

    // The pages over the main screen read the controller too; they go with it.
    onHomeChanged: if (!home) stack.pop(null, StackView.Immediate)

    Material.theme: kivPalette.dark ? Material.Dark : Material.Light
    Material.primary: colors.primary
    Material.accent: colors.primary
    Material.background: colors.surface
    Material.foreground: colors.onSurface
    color: colors.surface

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: Loader {
            active: window.home !== null
            sourceComponent: HomePage {
                home: window.home
                colors: window.colors
            }
        }
    }

    MessageBar {
        id: messageBar
        colors: window.colors
        durationMs: window.home ? window.home.messageBarMs : 4000
    }

    DialogOnDemand {
        id: keyDialog
        file: "KeyDialog.qml"
        colors: window.colors
    }

    DialogOnDemand {
        id: confirmDialog
        file: "ConfirmDialog.qml"
        colors: window.colors
    }

    DialogOnDemand {
        id: closeDialog
        file: "CloseDialog.qml"
        colors: window.colors
    }

    Connections {
        target: keyDialog.item
        function onAnswered(question, given, text) { window.homeUi.answerKey(question, given, text) }
    }

    Connections {
        target: confirmDialog.item
        function onAnswered(question, yes) { window.homeUi.answerConfirm(question, yes) }
    }

    Connections {
        target: closeDialog.item
        function onAnswered(question, action, remember) { window.homeUi.answerClose(question, action, remember) }
    }

    Connections {
        target: window.home
        function onMessageBar(text) { messageBar.show(text) }
    }

    Connections {
        target: window.homeUi
        function onKeyAsked(question, prefill) { keyDialog.get().ask(question, prefill) }
        function onConfirmAsked(question, title, text, yesLabel, noLabel) {
            confirmDialog.get().ask(question, title, text, yesLabel, noLabel)
        }
        function onCloseAsked(question, title, text, remember, hide, exit) {
            closeDialog.get().ask(question, title, text, remember, hide, exit)
        }
        function onSettingsOpened(page) {
            stack.push(Qt.resolvedUrl("pages/SettingsPage.qml"), { pageState: page, colors: window.colors })
        }
    }
}
