import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The wide ledger's right pane: the selected transaction, read from every live
// transaction so it stays while the list's month or filter hides the row.
Item {
    id: pane

    required property BudgetTheme theme
    required property LedgerModel ledger
    property BudgetAppModel app: null
    readonly property var detail: ledger.detail
    readonly property bool chosen: detail.ulid !== undefined

    EmptyState {
        objectName: "txn-detail-empty"
        anchors.centerIn: parent
        visible: !pane.chosen
        theme: pane.theme
        iconName: "paperclip"
        title: "No transaction selected"
        message: "Pick one from the list to see its details."
    }

    Flickable {
        objectName: "txn-detail"
        anchors.fill: parent
        visible: pane.chosen
        contentHeight: body.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: 20
            width: parent.width - 40
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Text {
                    Layout.fillWidth: true
                    text: pane.detail.title || ""
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: pane.theme.foreground
                }
                Button {
                    objectName: "txn-detail-edit"
                    flat: true
                    text: "Edit"
                    onClicked: pane.ledger.editSelected()
                }
            }
            Text {
                objectName: "txn-detail-amount"
                text: pane.detail.amount || ""
                font.pixelSize: 40
                font.bold: true
                color: pane.theme.typeColor(pane.detail.type || "expense")
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: lines.implicitHeight + 8
                radius: 14
                color: pane.theme.surface
                ColumnLayout {
                    id: lines
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 4
                    spacing: 0
                    Repeater {
                        model: pane.detail.lines || []
                        delegate: RowLayout {
                            required property var modelData
                            objectName: "txn-detail-" + modelData.label
                            Layout.fillWidth: true
                            Layout.preferredHeight: 44
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            Text {
                                text: modelData.label
                                color: pane.theme.foreground
                            }
                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                text: modelData.value
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: pane.theme.muted
                            }
                        }
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                visible: (pane.detail.footer || "").length > 0
                text: pane.detail.footer || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: pane.theme.muted
            }
            SectionHeader {
                Layout.fillWidth: true
                visible: (pane.detail.items || []).length > 0
                theme: pane.theme
                title: "Items"
            }
            Rectangle {
                Layout.fillWidth: true
                visible: (pane.detail.items || []).length > 0
                implicitHeight: itemRows.implicitHeight + 8
                radius: 14
                color: pane.theme.surface
                ColumnLayout {
                    id: itemRows
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 4
                    spacing: 0
                    Repeater {
                        model: pane.detail.items || []
                        delegate: RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredHeight: 40
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            Text {
                                Layout.fillWidth: true
                                text: modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: pane.theme.foreground
                            }
                            Text {
                                text: modelData.value
                                color: pane.theme.foreground
                            }
                        }
                    }
                }
            }
            SectionHeader {
                Layout.fillWidth: true
                visible: pane.detail.hasReceipt === true
                theme: pane.theme
                title: "Receipt"
            }
            ReceiptThumb {
                objectName: "txn-detail-receipt"
                Layout.alignment: Qt.AlignLeft
                visible: pane.detail.hasReceipt === true && pane.app !== null
                app: pane.app
                theme: pane.theme
                ulid: pane.detail.ulid || ""
                hasImage: pane.detail.hasImage === true
                pendingPath: pane.detail.pendingPath || ""
                size: 120
                tappable: true
                onTapped: pane.app.openReceipt(pane.detail.ulid, pane.detail.pendingPath)
            }
        }
    }
}
