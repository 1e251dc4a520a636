import QtQuick

// The round add-key button of the login view. While busy it glows and spins and ignores taps; `enabled`
// false makes it inactive as well.
CircleButton {
    id: add
    objectName: "addProfileButton"

    property bool busy: false

    readonly property color _blue: "#2F6FED"

    label: "Добавить ключ"
    iconSource: "image://icons/plus"
    iconSize: 80
    iconColor: _blue
    iconOpacity: busy ? 0.45 : 1
    ringColor: Qt.alpha(_blue, 0.40)
    ringWidth: 2
    glowColor: _blue
    glowStrength: busy ? 0.25 : 0
    glowBlur: 24
    spinning: busy
    spinnerColor: Qt.alpha(_blue, 0.50)
    interactive: !busy
}
