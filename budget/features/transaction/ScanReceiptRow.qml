import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The scan card of a new expense: "Scan receipt" (or "Scan again" after a scan), what
// the reader made of the last photo, and the camera and photo buttons, or a ring while
// a scan runs.
Rectangle {
    id: card

    required property BudgetTheme theme
    required property TransactionFormModel form

    objectName: "scan-card"
    implicitHeight: row.implicitHeight + 24
    radius: 16
    color: theme.surface

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        IconSquare {
            iconName: "receipt"
            size: 40
            color: card.theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "scan-title"
                Layout.fillWidth: true
                text: card.form.scanTitle
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: card.theme.foreground
            }
            Text {
                objectName: "scan-subtitle"
                Layout.fillWidth: true
                text: card.form.scanSubtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 12
                color: card.theme.muted
            }
        }
        BusyIndicator {
            objectName: "scan-progress"
            visible: card.form.scanning
            running: visible
            implicitWidth: 28
            implicitHeight: 28
        }
        ToolButton {
            objectName: "scan-camera"
            visible: !card.form.scanning && card.form.cameraAvailable
            ToolTip.visible: hovered
            ToolTip.text: "Scan with the camera"
            Accessible.name: "Scan with the camera"
            icon.source: "icons/receipt.svg"
            icon.color: card.theme.primary
            onClicked: card.form.scanReceipt("camera")
        }
        ToolButton {
            objectName: "scan-gallery"
            visible: !card.form.scanning
            ToolTip.visible: hovered
            ToolTip.text: "Scan a photo"
            Accessible.name: "Scan a photo"
            icon.source: "icons/paperclip.svg"
            icon.color: card.theme.primary
            onClicked: card.form.scanReceipt("gallery")
        }
    }
}
