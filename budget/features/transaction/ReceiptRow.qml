import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The receipt photo of the transaction: its thumbnail (which opens the viewer) or a photo
// icon, where it stands, and buttons to take, choose or remove it.
RowLayout {
    id: receiptRow

    required property BudgetAppModel app
    required property BudgetTheme theme
    required property TransactionFormModel form

    signal view

    objectName: "image-row"
    spacing: 12

    Item {
        Layout.leftMargin: 14
        implicitWidth: 40
        implicitHeight: 40
        ReceiptThumb {
            objectName: "image-thumb"
            visible: receiptRow.form.hasImage
            app: receiptRow.app
            theme: receiptRow.theme
            ulid: receiptRow.form.ulid
            hasImage: receiptRow.form.storedImage
            pendingPath: receiptRow.form.localPath
            size: 40
            tappable: true
            onTapped: receiptRow.view()
        }
        BudgetIcon {
            anchors.centerIn: parent
            visible: !receiptRow.form.hasImage
            width: 22
            height: 22
            name: "receipt"
            color: receiptRow.theme.muted
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 10
        Layout.bottomMargin: 10
        spacing: 2
        Text {
            text: "Receipt"
            textFormat: Text.PlainText
            color: receiptRow.theme.foreground
        }
        Text {
            objectName: "image-subtitle"
            Layout.fillWidth: true
            text: receiptRow.form.imageSubtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: receiptRow.theme.muted
        }
    }
    ToolButton {
        objectName: "image-camera"
        visible: receiptRow.form.cameraAvailable
        ToolTip.visible: hovered
        ToolTip.text: receiptRow.form.hasImage ? "Retake" : "Take a photo"
        Accessible.name: ToolTip.text
        icon.source: "icons/receipt.svg"
        icon.color: receiptRow.theme.primary
        onClicked: receiptRow.form.pickImage("camera")
    }
    ToolButton {
        objectName: "image-gallery"
        ToolTip.visible: hovered
        ToolTip.text: receiptRow.form.hasImage ? "Replace" : "Choose a photo"
        Accessible.name: ToolTip.text
        icon.source: "icons/paperclip.svg"
        icon.color: receiptRow.theme.primary
        onClicked: receiptRow.form.pickImage("gallery")
    }
    ToolButton {
        objectName: "image-remove"
        visible: receiptRow.form.hasImage
        Layout.rightMargin: 6
        ToolTip.visible: hovered
        ToolTip.text: "Remove image"
        Accessible.name: "Remove image"
        icon.source: "icons/delete.svg"
        icon.color: receiptRow.theme.expense
        onClicked: receiptRow.form.clearImage()
    }
}
