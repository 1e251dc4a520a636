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
    background: Rectangle { color: KivPalette.surface }

    // In the order of the connection state's keys (VpnUi).
    readonly property var stateColors: ["#8B929A", "#E6A700", "#2BB673", "#E04545"]

    header: ToolBar {
        Material.background: KivPalette.surface
        Material.foreground: KivPalette.onSurface
        Material.elevation: 0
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

        BusyIndicator {
            objectName: "bootIndicator"
            anchors.centerIn: parent
            visible: page.home.booting
            running: visible
        }

        Loader {
            anchors.centerIn: parent
            width: parent.width
            active: !page.home.booting
            sourceComponent: page.home.hasProfile ? homeView : loginView
        }
    }

    // Qt 6.4's Loader cannot create components bound to this file (pragma ComponentBehavior: Bound), so the
    // linter cannot tell that the ids used in them are this file's.
    // qmllint disable unqualified
    Component {
        id: homeView
        ColumnLayout {
            objectName: "homeView"
            spacing: 8
            Label {
                objectName: "displayName"
                textFormat: Text.PlainText
                text: page.home.displayName
                font.pixelSize: 26
                font.weight: Font.DemiBold
                color: KivPalette.onSurface
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "status"
                textFormat: Text.PlainText
                text: page.home.status
                font.pixelSize: 17
                color: page.home.state === VpnUi.Idle ? KivPalette.onSurfaceVariant
                                                     : page.stateColors[page.home.state]
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            SessionClock {
                objectName: "sessionClock"
                visible: page.home.sessionShown
                text: page.home.sessionLabel
                color: KivPalette.onSurfaceVariant
                Layout.alignment: Qt.AlignHCenter
            }
            // Its place is kept from the clock's first second, so nothing moves when the first rates come.
            TrafficRates {
                objectName: "trafficRates"
                visible: page.home.sessionShown
                opacity: page.home.ratesShown ? 1 : 0
                download: page.home.downloadRate
                upload: page.home.uploadRate
                color: KivPalette.onSurfaceVariant
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "failureDetail"
                textFormat: Text.PlainText
                visible: page.home.failureDetailShown
                text: page.home.detail
                font.pixelSize: 12
                color: page.stateColors[VpnUi.Failed]
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Label {
                objectName: "serverTitle"
                textFormat: Text.PlainText
                text: page.home.serverTitle
                font.pixelSize: 13
                color: KivPalette.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 12 }
            PowerConnectButton {
                objectName: "powerButton"
                vpnState: page.home.state
                Layout.alignment: Qt.AlignHCenter
                onPressed: page.home.pressPower()
            }
            Label {
                objectName: "cancelHint"
                textFormat: Text.PlainText
                text: "Нажми ещё раз, чтобы отменить"
                font.pixelSize: 12
                color: KivPalette.onSurfaceVariant
                opacity: page.home.state === VpnUi.Connecting ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180 } }
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Layout.topMargin: 8
            }
        }
    }

    Component {
        id: loginView
        ColumnLayout {
            objectName: "loginView"
            spacing: 8
            Label {
                textFormat: Text.PlainText
                text: "Kiv"
                font.pixelSize: 34
                font.weight: Font.DemiBold
                color: KivPalette.onSurface
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                textFormat: Text.PlainText
                text: "Добавь ключ, чтобы подключиться"
                color: KivPalette.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 16 }
            AddProfileButton {
                objectName: "addKeyButton"
                busy: page.home.loggingIn
                enabled: !page.home.loggingIn
                Layout.alignment: Qt.AlignHCenter
                onPressed: page.showAddKeySheet()
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                objectName: "loginHint"
                textFormat: Text.PlainText
                text: page.home.loggingIn ? "Вход…" : "Нажми +, чтобы добавить ключ"
                color: page.home.loginError ? KivPalette.error : KivPalette.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "loginDetail"
                textFormat: Text.PlainText
                visible: page.home.loginDetailShown
                text: page.home.detail
                font.pixelSize: 12
                color: KivPalette.error
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    // qmllint enable unqualified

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
