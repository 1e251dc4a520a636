import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.impl
import QtQuick.Layouts
import "../controls"
import "../dialogs"

// The main screen: a title bar with the settings button, the login or home view, and one banner slot at
// the bottom. Everything shown comes from the connection controller.
Page {
    id: page
    objectName: "homePage"
    required property QtObject home
    required property var colors
    background: Rectangle { color: page.colors.surface }

    readonly property var stateColors: ["#8B929A", "#E6A700", "#2BB673", "#E04545"]
    readonly property int idle: 0
    readonly property int connecting: 1
    readonly property int connected: 2
    readonly property int failed: 3

    header: ToolBar {
        Material.background: page.colors.surface
        Material.foreground: page.colors.onSurface
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                textFormat: Text.PlainText
                text: "Kiv"
                font.pixelSize: 22
                color: page.colors.onSurface
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "settingsButton"
                enabled: !page.home.booting
                icon.source: "qrc:/assets/icons/settings.svg"
                icon.color: page.colors.onSurfaceVariant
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
                color: page.colors.onSurface
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "status"
                textFormat: Text.PlainText
                text: page.home.status
                font.pixelSize: 17
                color: page.home.state === page.idle ? page.colors.onSurfaceVariant
                                                     : page.stateColors[page.home.state]
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            SessionClock {
                objectName: "sessionClock"
                visible: page.home.state === page.connected && page.home.sessionLabel !== ""
                text: page.home.sessionLabel
                color: page.colors.onSurfaceVariant
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "failureDetail"
                textFormat: Text.PlainText
                visible: page.home.state === page.failed && page.home.detail !== ""
                text: page.home.detail
                font.pixelSize: 12
                color: page.stateColors[page.failed]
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
                color: page.colors.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 12 }
            PowerConnectButton {
                objectName: "powerButton"
                vpnState: page.home.state
                colors: page.colors
                Layout.alignment: Qt.AlignHCenter
                onPressed: page.home.pressPower()
            }
            Label {
                objectName: "cancelHint"
                textFormat: Text.PlainText
                text: "Нажми ещё раз, чтобы отменить"
                font.pixelSize: 12
                color: page.colors.onSurfaceVariant
                opacity: page.home.state === page.connecting ? 1 : 0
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
            id: login
            objectName: "loginView"
            spacing: 8
            readonly property string status: page.home.status
            readonly property bool errorLook: status === "Ошибка входа" || status === "Не похоже на ключ Kiv"
                                              || status.startsWith("Ошибка")
            Label {
                textFormat: Text.PlainText
                text: "Kiv"
                font.pixelSize: 34
                font.weight: Font.DemiBold
                color: page.colors.onSurface
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                textFormat: Text.PlainText
                text: "Добавь ключ, чтобы подключиться"
                color: page.colors.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 16 }
            AddProfileButton {
                objectName: "addKeyButton"
                busy: page.home.loggingIn
                enabled: !page.home.loggingIn
                colors: page.colors
                Layout.alignment: Qt.AlignHCenter
                onPressed: page.showAddKeySheet()
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                objectName: "loginHint"
                textFormat: Text.PlainText
                text: page.home.loggingIn ? "Вход…" : "Нажми +, чтобы добавить ключ"
                color: login.errorLook ? page.colors.error : page.colors.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "loginDetail"
                textFormat: Text.PlainText
                visible: login.errorLook && page.home.detail !== ""
                text: page.home.detail
                font.pixelSize: 12
                color: page.colors.error
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    function showAddKeySheet() {
        if (!home.loggingIn)
            addKeySheet.get().open()
    }

    DialogOnDemand {
        id: addKeySheet
        file: "AddKeySheet.qml"
        colors: page.colors
    }

    Connections {
        target: addKeySheet.item
        function onQrChosen() { page.home.addKeyViaQr() }
        function onClipboardChosen() { page.home.addKeyFromClipboard() }
        function onTypingChosen() { page.home.addKeyManual() }
    }

    BannerSlot {
        objectName: "bannerSlot"
        anchors.fill: parent
        home: page.home
        colors: page.colors
    }
}
