import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kiv

// The main screen's view once a profile is in: its name, the connection's state, the session's clock and
// rates, the server and the power button.
ColumnLayout {
    id: view
    objectName: "homeView"
    required property HomePageState home
    spacing: 8

    Label {
        objectName: "displayName"
        textFormat: Text.PlainText
        text: view.home.displayName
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
        text: view.home.status
        font.pixelSize: 17
        color: view.home.state === VpnUi.Idle ? KivPalette.onSurfaceVariant
                                             : KivPalette.connectionColor(view.home.state)
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    SessionClock {
        objectName: "sessionClock"
        visible: view.home.sessionShown
        text: view.home.sessionLabel
        color: KivPalette.onSurfaceVariant
        Layout.alignment: Qt.AlignHCenter
    }
    // Its place is kept from the clock's first second, so nothing moves when the first rates come.
    TrafficRates {
        objectName: "trafficRates"
        visible: view.home.sessionShown
        opacity: view.home.ratesShown ? 1 : 0
        download: view.home.downloadRate
        upload: view.home.uploadRate
        color: KivPalette.onSurfaceVariant
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        objectName: "stateDetail"
        textFormat: Text.PlainText
        visible: view.home.detailShown
        text: view.home.detail
        font.pixelSize: 12
        color: KivPalette.connectionColor(view.home.state)
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    Label {
        objectName: "serverTitle"
        textFormat: Text.PlainText
        text: view.home.serverTitle
        font.pixelSize: 13
        color: KivPalette.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    Item { Layout.preferredHeight: 12 }
    PowerConnectButton {
        objectName: "powerButton"
        vpnState: view.home.state
        Layout.alignment: Qt.AlignHCenter
        onPressed: view.home.pressPower()
    }
    Label {
        objectName: "cancelHint"
        textFormat: Text.PlainText
        text: "Нажми ещё раз, чтобы отменить"
        font.pixelSize: 12
        color: KivPalette.onSurfaceVariant
        opacity: view.home.state === VpnUi.Connecting ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
        Layout.topMargin: 8
    }
}
