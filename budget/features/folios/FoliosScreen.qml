import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// Folios: "In your folios", the tracked folios as cards and the payment tags as rows. A
// tap counts the folio's transactions and offers edit, and delete while nothing uses it;
// the shared folio explains itself instead.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    property bool wide: false
    property var entry: ({})
    readonly property alias model: folios

    objectName: "folios"

    FoliosModel {
        id: folios
        app: page.app
        snackHost: page.snackHost
        onSharedInfo: page.openShared()
        onActions: info => page.openActions(info)
    }

    function openEditor(ulid) {
        editorUlid = ulid;
        page.app.sheets.show(editorSheet);
    }

    LargeTitlePage {
        id: frame
        anchors.fill: parent
        focus: true
        theme: page.theme
        title: "Folios"
        bottomSpace: page.wide ? 32 : 110
        coveredBelow: page.wide ? 0 : BudgetKit.coveredByBar
        actions: [
            SyncStatusButton {
                app: page.app
                theme: page.theme
            },
            BarButton {
                objectName: "folio-add"
                theme: page.theme
                iconName: "add"
                toolTip: "New folio"
                onPressedAction: page.openEditor("")
            }
        ]

        EmptyState {
            objectName: "folios-empty"
            Layout.fillWidth: true
            Layout.topMargin: 32
            visible: folios.empty
            theme: page.theme
            iconName: "cash"
            title: "No folios yet"
            message: "Folios are where your money lives: Savings, Card, Cash."
            actionText: "New folio"
            actionKey: "folios-empty-add"
            onAction: page.openEditor("")
        }

        Text {
            objectName: "folios-in-your-folios"
            visible: folios.cards.count > 0
            text: folios.inFolios
            font.pixelSize: 15
            color: page.theme.muted
        }
        Flow {
            Layout.fillWidth: true
            visible: folios.cards.count > 0
            spacing: 12
            Repeater {
                model: folios.cards
                delegate: FolioCard {
                    required property var model
                    objectName: "folio-menu-" + model.ulid
                    width: page.wide ? 260 : parent.width
                    name: model.name
                    icon: model.icon
                    tint: model.color.length > 0 ? model.color : "#6C4BD8"
                    tracked: model.tracked
                    balance: model.balance
                    onTapped: folios.tap(model.ulid)
                }
            }
        }

        SectionHeader {
            Layout.fillWidth: true
            visible: folios.tags.count > 0
            theme: page.theme
            title: "Payment tags"
        }
        Rectangle {
            Layout.fillWidth: true
            visible: folios.tags.count > 0
            implicitHeight: tagRows.implicitHeight
            radius: 14
            color: page.theme.surface
            ColumnLayout {
                id: tagRows
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0
                Repeater {
                    model: folios.tags
                    delegate: ItemDelegate {
                        id: tagRow
                        required property var model
                        objectName: "folio-menu-" + model.ulid
                        Layout.fillWidth: true
                        implicitHeight: 56
                        focusPolicy: Qt.StrongFocus
                        onClicked: folios.tap(tagRow.model.ulid)
                        contentItem: RowLayout {
                            spacing: 12
                            EmojiAvatar {
                                emoji: tagRow.model.icon
                                tint: tagRow.model.color.length > 0 ? tagRow.model.color : "#7B8794"
                                size: 38
                            }
                            Text {
                                Layout.fillWidth: true
                                text: tagRow.model.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: page.theme.foreground
                            }
                        }
                    }
                }
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            visible: folios.tags.count > 0
            text: "Tags note how you paid. They have no balance."
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: page.theme.muted
        }
    }

    // The folio the open action sheet is about, and the one the editor opens on.
    property var actionInfo: ({})
    property string editorUlid

    function openActions(info) {
        actionInfo = info;
        const ulid = info.ulid;
        const request = page.app.sheets.show(actionSheet);
        request.finished.connect(() => {
            if (request.value === "edit")
                page.openEditor(ulid);
            else if (request.value === "delete")
                folios.remove(ulid);
        });
    }
    function openShared() {
        const request = page.app.sheets.show(sharedSheet);
        request.finished.connect(() => {
            if (request.value === "help")
                page.app.push("/settings/help/split");
        });
    }

    Component {
        id: actionSheet
        FocusScope {
            id: actionBody
            property var sheet: null
            objectName: "folio-actions"
            implicitHeight: actionColumn.implicitHeight + 40
            ColumnLayout {
                id: actionColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: page.actionInfo.name || ""
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: page.theme.foreground
                }
                Text {
                    objectName: "folio-actions-message"
                    Layout.fillWidth: true
                    text: page.actionInfo.message || ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: page.theme.muted
                }
                Button {
                    objectName: "folio-edit"
                    Layout.fillWidth: true
                    text: "Edit folio"
                    onClicked: actionBody.sheet.finish("edit")
                }
                Button {
                    objectName: "folio-delete-confirm"
                    Layout.fillWidth: true
                    visible: page.actionInfo.canDelete === true
                    text: "Delete folio"
                    contentItem: Text {
                        text: "Delete folio"
                        color: "white"
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 8
                        color: page.theme.expense
                    }
                    onClicked: actionBody.sheet.finish("delete")
                }
                Button {
                    objectName: "folio-actions-dismiss"
                    Layout.fillWidth: true
                    flat: true
                    text: page.actionInfo.dismissLabel || "Cancel"
                    onClicked: actionBody.sheet.dismiss()
                }
            }
        }
    }

    Component {
        id: sharedSheet
        FocusScope {
            id: sharedBody
            property var sheet: null
            objectName: "shared-balances-sheet"
            implicitHeight: sharedColumn.implicitHeight + 40
            ColumnLayout {
                id: sharedColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: "Shared balances"
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: page.theme.foreground
                }
                Text {
                    objectName: "shared-balances-info"
                    Layout.fillWidth: true
                    text: "What friends owe you (or you owe them) from expenses you split. It goes back to zero as you settle up. Budget keeps this folio for you."
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: page.theme.muted
                }
                Button {
                    objectName: "shared-balances-help"
                    Layout.fillWidth: true
                    text: "How splitting works"
                    onClicked: sharedBody.sheet.finish("help")
                }
                Button {
                    objectName: "shared-balances-ok"
                    Layout.fillWidth: true
                    flat: true
                    text: "OK"
                    onClicked: sharedBody.sheet.dismiss()
                }
            }
        }
    }

    Component {
        id: editorSheet
        FocusScope {
            id: editorBody
            property var sheet: null
            objectName: "folio-sheet"
            implicitHeight: folioEditor.implicitHeight + 40
            FolioEditor {
                id: folioEditor
                x: 20
                y: 20
                width: parent.width - 40
                focus: true
                app: page.app
                theme: page.theme
                ulid: page.editorUlid
                onDone: editorBody.sheet.finish(true)
            }
        }
    }
}
