import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "pages"

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Kiv"
    width: 400
    height: 640
    minimumWidth: 360
    minimumHeight: 480
    visible: true

    readonly property var colors: kivPalette.colors

    Material.theme: kivPalette.dark ? Material.Dark : Material.Light
    Material.primary: colors.primary
    Material.accent: colors.primary
    Material.background: colors.surface
    Material.foreground: colors.onSurface
    color: colors.surface

    HomePage {
        anchors.fill: parent
        colors: window.colors
    }
}
