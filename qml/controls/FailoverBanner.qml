import QtQuick

// Offers another server when a connect hangs: wait for this one or try the offered one.
BannerCard {
    id: banner
    objectName: "failoverBanner"

    // The offered server's title.
    property string title

    signal waitChosen()
    signal tryChosen()

    heading: "Не подключается?"
    message: "Попробовать " + title
    secondaryButton.objectName: "waitButton"
    secondaryButton.kind: "outlined"
    secondaryButton.text: "Подождать"
    primaryButton.objectName: "tryButton"
    primaryButton.text: "Попробовать"
    onSecondaryClicked: banner.waitChosen()
    onPrimaryClicked: banner.tryChosen()
}
