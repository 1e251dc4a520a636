import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../controls"

// The settings: theme, key, emergency reset, server, routing mode and the domain groups of both sides.
// Everything it shows and does goes through pageState.
Page {
    id: page
    objectName: "settingsPage"
    required property var pageState
    required property var colors
    readonly property var themeChoices: [
        { value: "light", text: "Светлая" },
        { value: "dark", text: "Тёмная" },
        { value: "system", text: "Системная" },
        { value: "auto", text: "Авто (22:00–07:00)" }
    ]
    readonly property var modeChoices: [
        { value: "whitelist", text: "Только выбранное", icon: "qrc:/assets/icons/filter.svg" },
        { value: "blacklist", text: "Всё, кроме", icon: "qrc:/assets/icons/globe.svg" }
    ]

    background: Rectangle { color: page.colors.surface }

    header: PageTitleBar {
        colors: page.colors
        title: "Настройки"
        onBack: page.StackView.view.pop()
    }

    StackView.onRemoved: page.pageState.pageClosed()

    Connections {
        target: page.pageState
        function onCloseRequested() {
            if (page.StackView.view && page.StackView.view.currentItem === page)
                page.StackView.view.pop()
        }
        function onGroupEditorRequested(editor) {
            page.StackView.view.push(Qt.resolvedUrl("GroupEditorPage.qml"), { editor: editor, colors: page.colors })
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 0

            SectionHeading { colors: page.colors; text: "Тема" }
            // Each set of radio rows in its own column: radio buttons exclude their siblings.
            ColumnLayout {
                spacing: 0
                Repeater {
                    model: page.themeChoices
                    delegate: RadioRow {
                        required property var modelData
                        objectName: "theme_" + modelData.value
                        text: modelData.text
                        checked: page.pageState.themePreference === modelData.value
                        onClicked: page.pageState.setThemePreference(modelData.value)
                    }
                }
            }

            PageListRow {
                objectName: "keyRow"
                colors: page.colors
                title: "Сменить ключ"
                subtitle: page.pageState.keySubtitle
                leading: Component {
                    KivKeyIcon {
                        size: 24
                        color: page.colors.onSurfaceVariant
                    }
                }
                onClicked: page.pageState.changeKey()
            }

            PageListRow {
                objectName: "resetRow"
                colors: page.colors
                iconSource: "qrc:/assets/icons/reset_power.svg"
                iconColor: page.colors.error
                title: "Сбросить VPN"
                subtitle: "Если ключ в статусбаре остался при «Отключено»"
                onClicked: {
                    if (!page.pageState.resetting)
                        page.pageState.emergencyReset()
                }
                BusyIndicator {
                    visible: page.pageState.resetting
                    running: visible
                    padding: 0
                    implicitWidth: 24
                    implicitHeight: 24
                }
            }

            SectionDivider { colors: page.colors; visible: page.pageState.serverSection !== "none" }
            SectionHeading {
                colors: page.colors
                text: "Сервер"
                visible: page.pageState.serverSection === "list"
            }
            ColumnLayout {
                spacing: 0
                Repeater {
                    model: page.pageState.serverSection === "list" ? page.pageState.servers : []
                    delegate: RadioRow {
                        required property var modelData
                        objectName: "server_" + modelData.id
                        text: modelData.title
                        checked: page.pageState.resolvedServerId === modelData.id
                        onClicked: page.pageState.selectServer(modelData.id)
                    }
                }
            }
            PageListRow {
                objectName: "singleServerRow"
                visible: page.pageState.serverSection === "single"
                colors: page.colors
                interactive: false
                iconSource: "qrc:/assets/icons/cloud.svg"
                title: page.pageState.resolvedServerTitle
                subtitle: "Через Москву → Германия"
            }

            SectionDivider { colors: page.colors }
            SectionHeading { colors: page.colors; text: "Режим" }
            Item {
                implicitHeight: 40
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 4

                ButtonGroup { id: modeGroup }
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    Repeater {
                        model: page.modeChoices
                        delegate: Button {
                            id: segment
                            required property var modelData
                            required property int index
                            objectName: "mode_" + modelData.value
                            checkable: true
                            checked: page.pageState.mode === modelData.value
                            ButtonGroup.group: modeGroup
                            text: modelData.text
                            icon.source: modelData.icon
                            icon.color: checked ? page.colors.onSecondaryContainer : page.colors.onSurface
                            font.capitalization: Font.MixedCase
                            Material.foreground: checked ? page.colors.onSecondaryContainer : page.colors.onSurface
                            topInset: 0
                            bottomInset: 0
                            leftPadding: 8
                            rightPadding: 8
                            spacing: 6
                            icon.width: 18
                            icon.height: 18
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            onClicked: page.pageState.setMode(modelData.value)
                            background: Item {
                                // Rounded on the outer end only.
                                Rectangle {
                                    anchors.fill: parent
                                    radius: height / 2
                                    color: segment.checked ? page.colors.secondaryContainer : "transparent"
                                }
                                Rectangle {
                                    x: segment.index === 0 ? parent.width / 2 : 0
                                    width: parent.width / 2
                                    height: parent.height
                                    color: segment.checked ? page.colors.secondaryContainer : "transparent"
                                }
                                Rectangle {
                                    visible: segment.index > 0
                                    width: 1
                                    height: parent.height
                                    color: page.colors.outline
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "transparent"
                    border.color: page.colors.outline
                }
            }
            Label {
                textFormat: Text.PlainText
                text: page.pageState.modeExplanation
                color: page.colors.onSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
            }

            SectionDivider { colors: page.colors; Layout.topMargin: 16 }
            SectionHeading { colors: page.colors; text: "Всегда через VPN" }
            Button {
                objectName: "restoreButton"
                visible: page.pageState.hasProfile
                enabled: !page.pageState.restoring
                flat: true
                text: "Восстановить с сервера"
                font.capitalization: Font.MixedCase
                Material.foreground: page.colors.primary
                icon.source: page.pageState.restoring ? "" : "qrc:/assets/icons/cloud_download.svg"
                icon.color: page.colors.primary
                leftPadding: page.pageState.restoring ? 40 : 12
                onClicked: page.pageState.restore()
                Layout.leftMargin: 8
                BusyIndicator {
                    visible: page.pageState.restoring
                    running: visible
                    padding: 0
                    width: 20
                    height: 20
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            DomainGroupSection { pageState: page.pageState; colors: page.colors; always: true }

            SectionDivider { colors: page.colors; Layout.topMargin: 16 }
            SectionHeading { colors: page.colors; text: "Никогда не через VPN" }
            DomainGroupSection { pageState: page.pageState; colors: page.colors; always: false }

            Item { implicitHeight: 24 }
        }
    }
}
