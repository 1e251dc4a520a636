pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kiv

// The group section of one routing side on the settings page: the target group, the add-domain field,
// the button for a new group and one card per group.
ColumnLayout {
    id: section
    required property SettingsPageState pageState
    required property bool always
    readonly property var side: section.always ? section.pageState.alwaysSide : section.pageState.neverSide
    readonly property var groups: section.side.groups
    readonly property string sideName: section.always ? "always" : "never"

    spacing: 8
    Layout.fillWidth: true

    Label {
        textFormat: Text.PlainText
        text: section.side.explanation
        color: KivPalette.onSurfaceVariant
        font.pixelSize: 13
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
    }

    ColumnLayout {
        visible: section.groups.length > 0
        spacing: 2
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Label {
            textFormat: Text.PlainText
            text: "Группа"
            color: KivPalette.onSurfaceVariant
            font.pixelSize: 12
        }
        ComboBox {
            id: targetGroup
            objectName: section.sideName + "TargetGroup"
            model: section.groups
            textRole: "label"
            valueRole: "id"
            currentIndex: {
                for (let i = 0; i < section.groups.length; ++i) {
                    if (section.groups[i].id === section.side.targetGroupId)
                        return i
                }
                return -1
            }
            onActivated: section.pageState.setTargetGroup(section.always, currentValue)
            Layout.fillWidth: true
            // The style's entries, with their group labels drawn as plain text.
            delegate: MenuItem {
                id: entry
                required property var modelData
                required property int index
                objectName: "targetGroupEntry"
                width: ListView.view.width
                text: modelData.label
                highlighted: targetGroup.highlightedIndex === index
                hoverEnabled: targetGroup.hoverEnabled
                Material.foreground: targetGroup.currentIndex === index ? ListView.view.contentItem.Material.accent
                                                                       : ListView.view.contentItem.Material.foreground
                contentItem: Text {
                    text: entry.text
                    textFormat: Text.PlainText
                    font: entry.font
                    color: entry.enabled ? entry.Material.foreground : entry.Material.hintTextColor
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Rectangle {
        color: KivPalette.surfaceContainerHigh
        radius: 16
        implicitHeight: addRow.implicitHeight + 16
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        RowLayout {
            id: addRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 8
            TextField {
                objectName: section.sideName + "DomainField"
                placeholderText: "example.com или https://…"
                text: section.always ? section.pageState.alwaysDomainText : section.pageState.neverDomainText
                onTextChanged: {
                    if (section.always)
                        section.pageState.alwaysDomainText = text
                    else
                        section.pageState.neverDomainText = text
                }
                onAccepted: section.pageState.addDomain(section.always)
                Layout.fillWidth: true
            }
            TonalButton {
                objectName: section.sideName + "AddDomain"
                text: "Добавить"
                icon.source: "image://icons/plus"
                onClicked: section.pageState.addDomain(section.always)
            }
        }
    }

    PageListRow {
        visible: section.groups.length === 0
        interactive: false
        iconSource: "image://icons/info"
        title: section.side.emptyTitle
        subtitle: "Попробуй \"Восстановить с сервера\"."
    }

    Button {
        objectName: section.sideName + "AddGroup"
        flat: true
        text: "Добавить группу"
        icon.source: "image://icons/folder_new"
        icon.color: KivPalette.primary
        font.capitalization: Font.MixedCase
        Material.foreground: KivPalette.primary
        onClicked: section.pageState.addGroup(section.always)
        Layout.alignment: Qt.AlignLeft
        Layout.leftMargin: 8
    }

    Repeater {
        model: section.groups
        delegate: Rectangle {
            id: card
            required property var modelData
            required property int index
            objectName: section.sideName + "Group" + index
            color: KivPalette.surfaceContainerLow
            border.color: KivPalette.outlineVariant
            radius: 12
            implicitHeight: cardColumn.implicitHeight + 8
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                spacing: 4

                PageListRow {
                    objectName: card.objectName + "Header"
                    leftPadding: 12
                    rightPadding: 4
                    iconSource: card.modelData.collapsed ? "image://icons/chevron_right"
                                                         : "image://icons/chevron_down"
                    title: card.modelData.label
                    subtitle: card.modelData.subtitle
                    onClicked: section.pageState.toggleGroupCollapsed(section.always, card.index)
                    ToolButton {
                        objectName: card.objectName + "Edit"
                        icon.source: "image://icons/edit"
                        icon.color: KivPalette.onSurfaceVariant
                        ToolTip.visible: hovered
                        ToolTip.text: "Редактировать группу"
                        onClicked: section.pageState.editGroup(section.always, card.index)
                    }
                    Switch {
                        objectName: card.objectName + "Switch"
                        checked: card.modelData.enabled
                        onToggled: section.pageState.setGroupEnabled(section.always, card.index, checked)
                    }
                }

                Repeater {
                    model: card.modelData.collapsed ? [] : card.modelData.items
                    delegate: Rectangle {
                        id: domainRow
                        required property var modelData
                        required property int index
                        color: "transparent"
                        border.color: KivPalette.outlineVariant
                        radius: 8
                        implicitHeight: domainLine.implicitHeight + 4
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8

                        RowLayout {
                            id: domainLine
                            anchors.fill: parent
                            anchors.leftMargin: 2
                            anchors.rightMargin: 4
                            spacing: 4
                            ToolButton {
                                icon.source: "image://icons/delete"
                                icon.color: KivPalette.onSurfaceVariant
                                onClicked: section.pageState.deleteItem(section.always, card.index, domainRow.index)
                            }
                            ColumnLayout {
                                spacing: 0
                                Layout.fillWidth: true
                                Label {
                                    textFormat: Text.PlainText
                                    text: domainRow.modelData.domain
                                    color: KivPalette.onSurface
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    text: domainRow.modelData.presetLabel
                                    color: KivPalette.onSurfaceVariant
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                            }
                            Switch {
                                checked: domainRow.modelData.enabled
                                enabled: card.modelData.enabled
                                onToggled: section.pageState.setItemEnabled(section.always, card.index,
                                                                            domainRow.index, checked)
                            }
                        }
                    }
                }
            }
        }
    }
}
