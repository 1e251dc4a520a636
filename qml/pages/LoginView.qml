import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kiv

// The main screen's view before any key is in: what to do, and the button that adds a key.
ColumnLayout {
    id: view
    objectName: "loginView"
    required property HomePageState home
    spacing: 8

    signal addKeyPressed()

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
        busy: view.home.loggingIn
        enabled: !view.home.loggingIn
        Layout.alignment: Qt.AlignHCenter
        onPressed: view.addKeyPressed()
    }
    Item { Layout.preferredHeight: 8 }
    Label {
        objectName: "loginHint"
        textFormat: Text.PlainText
        text: view.home.loggingIn ? "Вход…" : "Нажми +, чтобы добавить ключ"
        color: view.home.loginError ? KivPalette.error : KivPalette.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        objectName: "loginDetail"
        textFormat: Text.PlainText
        visible: view.home.loginDetailShown
        text: view.home.detail
        font.pixelSize: 12
        color: KivPalette.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
