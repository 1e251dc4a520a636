pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kiv

// The report for support: shown as it is gathered, gathered again on request, copied with one button.
Page {
    id: page
    objectName: "diagnosticsPage"
    required property DiagnosticsPageState diagnostics

    background: Rectangle { color: KivPalette.surface }

    header: PageTitleBar {
        title: "Диагностика"
        onBack: page.StackView.view.pop()
        ToolButton {
            objectName: "diagnosticsRefresh"
            enabled: !page.diagnostics.gathering
            icon.source: "image://icons/refresh"
            icon.color: KivPalette.primary
            ToolTip.visible: hovered
            ToolTip.text: "Собрать заново"
            onClicked: page.diagnostics.refresh()
        }
    }

    StackView.onRemoved: page.diagnostics.pageClosed()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        spacing: 12

        Label {
            textFormat: Text.PlainText
            text: "Отправь этот отчёт в поддержку. Ключ и данные серверов в нём скрыты."
            color: KivPalette.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Rectangle {
            color: KivPalette.surfaceContainerLow
            radius: 12
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: page.diagnostics.gathering && page.diagnostics.report === ""
                running: visible
            }
            ScrollView {
                id: scroll
                anchors.fill: parent
                anchors.margins: 4
                TextArea {
                    objectName: "diagnosticsReport"
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    text: page.diagnostics.report
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: KivPalette.onSurface
                    background: null
                }
            }
        }

        ActionButton {
            objectName: "diagnosticsCopy"
            kind: "filled"
            enabled: page.diagnostics.report !== ""
            text: page.diagnostics.copied ? "Скопировано" : "Скопировать отчёт"
            Layout.fillWidth: true
            onClicked: page.diagnostics.copy()
        }
    }
}
