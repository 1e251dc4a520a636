import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 400
    height: 640
    visible: true
    title: "bare"
    Label { anchors.centerIn: parent; text: "bare" }
}
