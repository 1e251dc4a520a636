import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kiv

// The page is not bound to its components (pragma ComponentBehavior: Bound): the key row's leading
// component is created by the row's Loader, which in Qt 6.4 cannot create a bound one. So the linter
// cannot tell that the ids used in the delegates are this file's.
// qmllint disable unqualified

// The settings: theme, key, emergency reset, server, routing mode and the domain groups of both sides.
// Everything it shows and does goes through pageState.
Page {
    id: page
    objectName: "settingsPage"
    required property SettingsPageState pageState
    readonly property var themeChoices: [
        { value: Theme.Light, name: "light", text: "Светлая" },
        { value: Theme.Dark, name: "dark", text: "Тёмная" },
        { value: Theme.System, name: "system", text: "Системная" },
        { value: Theme.Automatic, name: "auto", text: "Авто (22:00–07:00)" }
    ]
    readonly property var modeChoices: [
        { value: Routing.Whitelist, name: "whitelist", text: "Только выбранное", icon: "image://icons/filter" },
        { value: Routing.Blacklist, name: "blacklist", text: "Всё, кроме", icon: "image://icons/globe" }
    ]

    background: Rectangle { color: KivPalette.surface }

    header: PageTitleBar {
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
            page.StackView.view.push(Qt.resolvedUrl("GroupEditorPage.qml"), { editor: editor })
        }
        function onDiagnosticsRequested(diagnostics) {
            page.StackView.view.push(Qt.resolvedUrl("DiagnosticsPage.qml"), { diagnostics: diagnostics })
        }
    }

    ScrollView {
        id: scroll
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 0

            SectionHeading { text: "Тема" }
            // Each set of radio rows in its own column: radio buttons exclude their siblings.
            ColumnLayout {
                spacing: 0
                Repeater {
                    model: page.themeChoices
                    delegate: RadioRow {
                        required property var modelData
                        objectName: "theme_" + modelData.name
                        text: modelData.text
                        checked: page.pageState.themePreference === modelData.value
                        onClicked: page.pageState.setThemePreference(modelData.value)
                    }
                }
            }

            PageListRow {
                objectName: "keyRow"
                title: "Сменить ключ"
                subtitle: page.pageState.keySubtitle
                leading: Component {
                    KivKeyIcon {
                        size: 24
                        color: KivPalette.onSurfaceVariant
                    }
                }
                onClicked: page.pageState.changeKey()
            }

            PageListRow {
                objectName: "resetRow"
                iconSource: "image://icons/reset_power"
                iconColor: KivPalette.error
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

            SectionDivider { visible: page.pageState.serverSection !== SettingsPageState.None }
            RowLayout {
                visible: page.pageState.serverSection === SettingsPageState.List
                spacing: 0
                Layout.fillWidth: true
                SectionHeading { text: "Сервер" }
                ToolButton {
                    objectName: "latencyRefresh"
                    enabled: !page.pageState.measuringLatency
                    icon.source: "image://icons/refresh"
                    icon.color: KivPalette.primary
                    ToolTip.visible: hovered
                    ToolTip.text: "Проверить задержку"
                    Layout.rightMargin: 8
                    Layout.alignment: Qt.AlignBottom
                    onClicked: page.pageState.refreshLatencies()
                }
            }
            ColumnLayout {
                spacing: 0
                Repeater {
                    model: page.pageState.serverSection === SettingsPageState.List ? page.pageState.servers : []
                    delegate: RadioRow {
                        required property var modelData
                        objectName: "server_" + modelData.id
                        text: modelData.title
                        checked: page.pageState.resolvedServerId === modelData.id
                        onClicked: page.pageState.selectServer(modelData.id)
                        Layout.fillWidth: true
                        trailingText: modelData.latency !== "" ? modelData.latency
                                      : page.pageState.measuringLatency ? "…" : ""
                    }
                }
            }
            PageListRow {
                objectName: "singleServerRow"
                visible: page.pageState.serverSection === SettingsPageState.Single
                interactive: false
                iconSource: "image://icons/cloud"
                title: page.pageState.resolvedServerTitle
                subtitle: "Через Москву → Германия"
            }

            SectionDivider {}
            SectionHeading { text: "Режим" }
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
                            objectName: "mode_" + modelData.name
                            checkable: true
                            checked: page.pageState.mode === modelData.value
                            ButtonGroup.group: modeGroup
                            text: modelData.text
                            icon.source: modelData.icon
                            icon.color: checked ? KivPalette.onSecondaryContainer : KivPalette.onSurface
                            font.capitalization: Font.MixedCase
                            Material.foreground: checked ? KivPalette.onSecondaryContainer : KivPalette.onSurface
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
                                    color: segment.checked ? KivPalette.secondaryContainer : "transparent"
                                }
                                Rectangle {
                                    x: segment.index === 0 ? parent.width / 2 : 0
                                    width: parent.width / 2
                                    height: parent.height
                                    color: segment.checked ? KivPalette.secondaryContainer : "transparent"
                                }
                                Rectangle {
                                    visible: segment.index > 0
                                    width: 1
                                    height: parent.height
                                    color: KivPalette.outline
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "transparent"
                    border.color: KivPalette.outline
                }
            }
            Label {
                textFormat: Text.PlainText
                text: page.pageState.modeExplanation
                color: KivPalette.onSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
            }

            SectionDivider { Layout.topMargin: 16 }
            SectionHeading { text: "Всегда через VPN" }
            Button {
                objectName: "restoreButton"
                visible: page.pageState.hasProfile
                enabled: !page.pageState.restoring
                flat: true
                text: "Восстановить с сервера"
                font.capitalization: Font.MixedCase
                Material.foreground: KivPalette.primary
                icon.source: page.pageState.restoring ? "" : "image://icons/cloud_download"
                icon.color: KivPalette.primary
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
            DomainGroupSection { pageState: page.pageState; always: true }

            SectionDivider { Layout.topMargin: 16 }
            SectionHeading { text: "Никогда не через VPN" }
            DomainGroupSection { pageState: page.pageState; always: false }

            SectionDivider { Layout.topMargin: 16 }
            SectionHeading { text: "Запуск" }
            PageListRow {
                objectName: "startAtLoginRow"
                visible: page.pageState.startAtLoginOffered
                iconSource: "image://icons/power"
                title: "Автозапуск"
                subtitle: "При входе в систему, свёрнутым в трей"
                onClicked: page.pageState.setStartAtLogin(!page.pageState.startAtLogin)
                Switch {
                    objectName: "startAtLoginSwitch"
                    checked: page.pageState.startAtLogin
                    onToggled: page.pageState.setStartAtLogin(checked)
                }
            }
            PageListRow {
                objectName: "connectAtStartRow"
                iconSource: "image://icons/kiv_key"
                title: "Автоподключение"
                subtitle: "При запуске Kiv, если ключ добавлен"
                onClicked: page.pageState.setConnectAtStart(!page.pageState.connectAtStart)
                Switch {
                    objectName: "connectAtStartSwitch"
                    checked: page.pageState.connectAtStart
                    onToggled: page.pageState.setConnectAtStart(checked)
                }
            }
            PageListRow {
                objectName: "recoverConnectionRow"
                iconSource: "image://icons/refresh"
                title: "Восстанавливать соединение"
                subtitle: "После сбоя, сна и смены сети"
                onClicked: page.pageState.setRecoverConnection(!page.pageState.recoverConnection)
                Switch {
                    objectName: "recoverConnectionSwitch"
                    checked: page.pageState.recoverConnection
                    onToggled: page.pageState.setRecoverConnection(checked)
                }
            }

            SectionDivider {
                visible: page.pageState.diagnosticsOffered
                Layout.topMargin: 16
            }
            SectionHeading {
                visible: page.pageState.diagnosticsOffered
                text: "Поддержка"
            }
            PageListRow {
                objectName: "diagnosticsRow"
                visible: page.pageState.diagnosticsOffered
                iconSource: "image://icons/info"
                title: "Диагностика"
                subtitle: "Отчёт для поддержки: версии, состояние, журнал"
                onClicked: page.pageState.openDiagnostics()
                IconImage {
                    source: "image://icons/chevron_right"
                    color: KivPalette.onSurfaceVariant
                    sourceSize.width: 24
                    sourceSize.height: 24
                }
            }

            Item { implicitHeight: 24 }
        }
    }
}
