import QtQuick
import Kiv

// Shown when the system still holds a VPN the client no longer runs: reset it or hide the banner.
BannerCard {
    id: banner
    objectName: "zombieVpnBanner"

    // An emergency reset is running: both actions wait for it.
    property bool busy: false

    signal resetChosen()
    signal dismissChosen()

    outlineColor: Qt.alpha(KivPalette.error, 0.35)
    heading: "VPN ещё активен в системе"
    message: "Статус в Kiv не совпадает с иконкой ключа. Сброс остановит сервис; если ключ не спадёт — приложение закроется само."
    secondaryButton.objectName: "dismissButton"
    secondaryButton.kind: "text"
    secondaryButton.text: "Скрыть"
    secondaryButton.enabled: !busy
    primaryButton.objectName: "resetButton"
    primaryButton.text: "Сбросить"
    primaryButton.busy: busy
    onSecondaryClicked: banner.dismissChosen()
    onPrimaryClicked: banner.resetChosen()
}
