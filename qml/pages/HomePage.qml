import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kiv

// The main screen: a title bar with the settings button, the login or home view, and one banner slot at
// the bottom. Everything shown comes from the connection controller.
Page {
    id: page
    objectName: "homePage"
    required property HomePageState home
    // The window fills with the surface colour already; a page-sized rectangle of the same colour would
    // only be drawn over it again every frame. The same holds for the title bar, which keeps the height
    // its background gave it.
    background: null

    header: ToolBar {
        Material.foreground: KivPalette.onSurface
        background: Item { implicitHeight: 48 }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                textFormat: Text.PlainText
                text: "Kiv"
                font.pixelSize: 22
                color: KivPalette.onSurface
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "settingsButton"
                enabled: !page.home.booting
                icon.source: "image://icons/settings"
                icon.color: KivPalette.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: "Настройки"
                onClicked: page.home.openSettings()
            }
        }
    }

    Item {
        id: central
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        height: parent.height - 48

        // Made while the first frame is drawn, so the window shows without waiting for it.
        Loader {
            anchors.centerIn: parent
            active: page.home.booting
            asynchronous: true
            sourceComponent: BusyIndicator {
                objectName: "bootIndicator"
            }
        }

        // Made by file, so the views and their types load once start-up has chosen one, not with the window.
        Loader {
            id: view
            readonly property string file: page.home.hasProfile ? "ConnectionView.qml" : "LoginView.qml"
            anchors.centerIn: parent
            width: parent.width
            active: !page.home.booting
            onFileChanged: setSource(file, { home: page.home })
            Component.onCompleted: setSource(file, { home: page.home })
        }
    }

    Connections {
        target: view.item
        ignoreUnknownSignals: true
        function onAddKeyPressed() { page.showAddKeySheet() }
    }


    function showAddKeySheet() {
        if (!home.loggingIn)
            addKeySheet.get().open()
    }

    DialogOnDemand {
        id: addKeySheet
        file: "AddKeySheet.qml"
    }

    Connections {
        target: addKeySheet.item
        function onQrChosen() { page.home.addKeyViaQr() }
        function onClipboardChosen() { page.home.addKeyFromClipboard() }
        function onTypingChosen() { page.home.addKeyManual() }
    }

    // Made once a banner is due, so the banners stay out of the start-up.
    Loader {
        objectName: "bannerSlot"
        anchors.fill: parent
        active: page.home.banner !== HomeView.None
        Component.onCompleted: setSource("BannerSlot.qml", { home: page.home })
    }
}
