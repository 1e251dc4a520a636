import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kiv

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
    readonly property HomePageState home: KivScreen.home
    readonly property QmlHomePageUi homeUi: KivScreen.homeUi

    // The pages over the main screen read the controller too; they go with it.
    onHomeChanged: if (!home) stack.pop(null, StackView.Immediate)

    Material.theme: KivPalette.dark ? Material.Dark : Material.Light
    Material.primary: KivPalette.primary
    Material.accent: KivPalette.primary
    Material.background: KivPalette.surface
    Material.foreground: KivPalette.onSurface
    color: KivPalette.surface

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        // Qt 6.4's Loader cannot create components bound to this file (pragma ComponentBehavior: Bound), so the
        // linter cannot tell that the id used in this one is this file's.
        initialItem: Loader {
            active: window.home !== null
            sourceComponent: HomePage {
                home: window.home // qmllint disable unqualified
            }
        }
    }

    MessageBar {
        id: messageBar
        durationMs: window.home ? window.home.messageBarMs : 4000
    }

    DialogOnDemand {
        id: keyDialog
        file: "KeyDialog.qml"
    }

    DialogOnDemand {
        id: confirmDialog
        file: "ConfirmDialog.qml"
    }

    DialogOnDemand {
        id: closeDialog
        file: "CloseDialog.qml"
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
            stack.push(Qt.resolvedUrl("pages/SettingsPage.qml"), { pageState: page })
        }
    }
}
