import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Kiv

// A list row: a leading icon (or other leading content), a title with an optional subtitle, and
// trailing controls. A row that is not interactive shows no press feedback.
ItemDelegate {
    id: row
    property string title
    property string subtitle
    property url iconSource
    property color iconColor: KivPalette.onSurfaceVariant
    property color titleColor: KivPalette.onSurface
    property color subtitleColor: KivPalette.onSurfaceVariant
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

    // Qt 6.4's Loader cannot create components bound to this file (pragma ComponentBehavior: Bound), so the
    // linter cannot tell that the ids used in them are this file's.
    // qmllint disable unqualified
    Component {
        id: iconComponent
        IconImage {
            source: row.iconSource
            color: row.iconColor
            sourceSize.width: 24
            sourceSize.height: 24
        }
    }
    // qmllint enable unqualified

    // Built with the row rather than deferred: the trailing controls go into it by its id.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: 16
        Loader {
            active: row.leading !== null || String(row.iconSource) !== ""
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
