pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kiv

// The group editor: the group's name, its domains and switches, saving or deleting it. The back arrow
// leaves without a result.
Page {
    id: page
    objectName: "groupEditorPage"
    required property DomainGroupEditorPageState editor

    background: Rectangle { color: KivPalette.surface }

    header: PageTitleBar {
        title: page.editor.title
        onBack: page.StackView.view.pop()
        Button {
            objectName: "saveButton"
            flat: true
            text: "Сохранить"
            leftPadding: 8
            rightPadding: 8
            font.capitalization: Font.MixedCase
            Material.foreground: KivPalette.primary
            onClicked: page.editor.save()
        }
    }

    StackView.onRemoved: page.editor.pageClosed()

    Connections {
        target: page.editor
        function onCloseRequested() {
            if (page.StackView.view && page.StackView.view.currentItem === page)
                page.StackView.view.pop()
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 12

            Rectangle {
                width: 64
                height: 64
                radius: 32
                color: KivPalette.primaryContainer
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                IconImage {
                    anchors.centerIn: parent
                    source: "image://icons/folder"
                    color: KivPalette.onPrimaryContainer
                    sourceSize.width: 32
                    sourceSize.height: 32
                }
            }

            TextField {
                id: nameField
                objectName: "nameField"
                text: page.editor.labelText
                onTextChanged: page.editor.labelText = text
                topPadding: 16
                bottomPadding: 12
                leftPadding: 16
                rightPadding: 16
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                background: Rectangle {
                    implicitHeight: 52
                    radius: 4
                    color: "transparent"
                    border.width: nameField.activeFocus ? 2 : 1
                    border.color: nameField.activeFocus ? KivPalette.primary : KivPalette.outline
                    Label {
                        textFormat: Text.PlainText
                        text: "Название группы"
                        x: 12
                        y: -height / 2
                        leftPadding: 4
                        rightPadding: 4
                        font.pixelSize: 12
                        color: nameField.activeFocus ? KivPalette.primary : KivPalette.onSurfaceVariant
                        background: Rectangle { color: KivPalette.surface }
                    }
                }
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                TextField {
                    objectName: "domainField"
                    placeholderText: "Добавить домен"
                    text: page.editor.domainText
                    onTextChanged: page.editor.domainText = text
                    onAccepted: page.editor.addDomain()
                    Layout.fillWidth: true
                }
                TonalButton {
                    objectName: "addDomainButton"
                    text: "Добавить"
                    icon.source: "image://icons/plus"
                    onClicked: page.editor.addDomain()
                }
            }

            PageListRow {
                objectName: "groupSwitchRow"
                title: "Трафик для группы через VPN"
                subtitle: "Если выключить, вся группа станет direct."
                onClicked: page.editor.setGroupEnabled(!page.editor.groupEnabled)
                Switch {
                    objectName: "groupSwitch"
                    checked: page.editor.groupEnabled
                    onToggled: page.editor.setGroupEnabled(checked)
                }
            }

            Label {
                objectName: "domainsHeading"
                textFormat: Text.PlainText
                text: page.editor.heading
                color: KivPalette.primary
                font.pixelSize: 14
                font.weight: Font.DemiBold
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            Repeater {
                model: page.editor.items
                delegate: Rectangle {
                    id: itemCard
                    required property var modelData
                    required property int index
                    color: KivPalette.surfaceContainerLow
                    border.color: KivPalette.outlineVariant
                    radius: 12
                    implicitHeight: itemLine.implicitHeight + 8
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16

                    RowLayout {
                        id: itemLine
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 4
                        spacing: 8
                        IconImage {
                            source: "image://icons/drag_handle"
                            color: KivPalette.onSurfaceVariant
                            sourceSize.width: 20
                            sourceSize.height: 20
                        }
                        ColumnLayout {
                            spacing: 0
                            Layout.fillWidth: true
                            Label {
                                textFormat: Text.PlainText
                                text: itemCard.modelData.domain
                                color: KivPalette.onSurface
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                textFormat: Text.PlainText
                                text: itemCard.modelData.presetLabel
                                color: KivPalette.onSurfaceVariant
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        Switch {
                            checked: itemCard.modelData.enabled
                            onToggled: page.editor.setItemEnabled(itemCard.index, checked)
                        }
                        ToolButton {
                            icon.source: "image://icons/delete"
                            icon.color: KivPalette.onSurfaceVariant
                            onClicked: page.editor.deleteItem(itemCard.index)
                        }
                    }
                }
            }

            Rectangle {
                visible: page.editor.showDeleteCard
                color: KivPalette.errorContainer
                radius: 12
                implicitHeight: deleteRow.implicitHeight
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                Layout.bottomMargin: 24
                PageListRow {
                    id: deleteRow
                    objectName: "deleteGroupRow"
                    anchors.fill: parent
                    titleColor: KivPalette.onErrorContainer
                    subtitleColor: KivPalette.onErrorContainer
                    title: "Удалить группу"
                    subtitle: "Домены из этой группы будут убраны локально."
                    onClicked: page.editor.deleteGroup()
                    IconImage {
                        source: "image://icons/delete"
                        color: KivPalette.onErrorContainer
                        sourceSize.width: 24
                        sourceSize.height: 24
                    }
                }
            }
        }
    }
}
