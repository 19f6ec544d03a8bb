import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// What went wrong with a scan, as the server said it: receipt reading not set up (with
// the way to the AI settings) or a receipt it could not read.
Rectangle {
    id: card

    required property BudgetTheme theme
    property string kind
    property string message
    property bool offersSettings: false

    signal openSettings
    signal dismissed

    objectName: "scan-problem"
    implicitHeight: row.implicitHeight + 24
    radius: 16
    color: Qt.rgba(theme.muted.r, theme.muted.g, theme.muted.b, 0.12)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        BudgetIcon {
            objectName: card.kind === "notConfigured" ? "scan-problem-info" : "scan-problem-alert"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: card.kind === "notConfigured" ? "help" : "priority"
            color: card.kind === "notConfigured" ? card.theme.primary : card.theme.expense
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "scan-problem-message"
                Layout.fillWidth: true
                text: card.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: card.theme.foreground
            }
            Button {
                objectName: "scan-problem-settings"
                visible: card.offersSettings
                flat: false
                text: "Open Settings → AI"
                onClicked: card.openSettings()
            }
        }
        ToolButton {
            objectName: "scan-problem-dismiss"
            Layout.alignment: Qt.AlignTop
            ToolTip.visible: hovered
            ToolTip.text: "Dismiss"
            Accessible.name: "Dismiss"
            onClicked: card.dismissed()
            contentItem: BudgetIcon {
                implicitWidth: 14
                implicitHeight: 14
                name: "close"
                color: card.theme.muted
            }
        }
    }
}
