import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts

// A list row: a leading icon (or other leading content), a title with an optional subtitle, and
// trailing controls. A row that is not interactive shows no press feedback.
ItemDelegate {
    id: row
    required property var colors
    property string title
    property string subtitle
    property url iconSource
    property color iconColor: row.colors.onSurfaceVariant
    property color titleColor: row.colors.onSurface
    property color subtitleColor: row.colors.onSurfaceVariant
    // Replaces the icon when set.
    property Component leading
    property bool interactive: true
    default property alias trailing: trailingRow.data

    enabled: row.interactive
    leftPadding: 16
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    Layout.fillWidth: true

    Component {
        id: iconComponent
        IconImage {
            source: row.iconSource
            color: row.iconColor
            sourceSize: Qt.size(24, 24)
        }
    }

    contentItem: RowLayout {
        spacing: 16
        Loader {
            active: row.leading !== null || row.iconSource.toString() !== ""
            visible: active
            sourceComponent: row.leading !== null ? row.leading : iconComponent
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                text: row.title
                color: row.titleColor
                font.pixelSize: 15
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                textFormat: Text.PlainText
                text: row.subtitle
                visible: text !== ""
                color: row.subtitleColor
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        RowLayout {
            id: trailingRow
            spacing: 0
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
