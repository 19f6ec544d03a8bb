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
        onSharedInfo: sharedSheet.open()
        onActions: sheet => {
            actionSheet.info = sheet;
            actionSheet.open();
        }
    }

    function openEditor(ulid) {
        editorSheet.ulid = ulid;
        editorSheet.open();
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + (page.wide ? 32 : 110)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: 16
            width: flick.width - 32
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Text {
                    Layout.fillWidth: true
                    text: "Folios"
                    font.pixelSize: 30
                    font.weight: Font.ExtraBold
                    color: page.theme.foreground
                }
                ToolButton {
                    objectName: "folios-sync"
                    icon.source: "icons/sync.svg"
                    icon.color: page.theme.foreground
                    Accessible.name: "Sync now"
                    onClicked: page.app.syncNow()
                }
                ToolButton {
                    objectName: "folio-add"
                    icon.source: "icons/add.svg"
                    icon.color: page.theme.foreground
                    ToolTip.visible: hovered
                    ToolTip.text: "New folio"
                    Accessible.name: "New folio"
                    onClicked: page.openEditor("")
                }
            }

            EmptyState {
                objectName: "folios-empty"
                Layout.fillWidth: true
                Layout.topMargin: 32
                visible: folios.empty
                theme: page.theme
                iconName: "cash.svg"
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
                        width: page.wide ? 260 : body.width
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
    }

    LocalSheet {
        id: actionSheet
        property var info: ({})
        bodyName: "folio-actions"
        wide: page.wide
        fill: page.theme.background
        dark: page.theme.dark
        sourceComponent: ColumnLayout {
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: actionSheet.info.name || ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: page.theme.foreground
            }
            Text {
                objectName: "folio-actions-message"
                Layout.fillWidth: true
                text: actionSheet.info.message || ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: page.theme.muted
            }
            Button {
                objectName: "folio-edit"
                Layout.fillWidth: true
                font.capitalization: Font.MixedCase
                text: "Edit folio"
                onClicked: {
                    const ulid = actionSheet.info.ulid;
                    actionSheet.close();
                    page.openEditor(ulid);
                }
            }
            Button {
                objectName: "folio-delete-confirm"
                Layout.fillWidth: true
                visible: actionSheet.info.canDelete === true
                font.capitalization: Font.MixedCase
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
                onClicked: {
                    const ulid = actionSheet.info.ulid;
                    actionSheet.close();
                    folios.remove(ulid);
                }
            }
            Button {
                objectName: "folio-actions-dismiss"
                Layout.fillWidth: true
                flat: true
                font.capitalization: Font.MixedCase
                text: actionSheet.info.dismissLabel || "Cancel"
                onClicked: actionSheet.close()
            }
        }
    }

    LocalSheet {
        id: sharedSheet
        bodyName: "shared-balances-sheet"
        wide: page.wide
        fill: page.theme.background
        dark: page.theme.dark
        sourceComponent: ColumnLayout {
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
                font.capitalization: Font.MixedCase
                text: "How splitting works"
                onClicked: {
                    sharedSheet.close();
                    page.app.push("/settings/help/split");
                }
            }
            Button {
                objectName: "shared-balances-ok"
                Layout.fillWidth: true
                flat: true
                font.capitalization: Font.MixedCase
                text: "OK"
                onClicked: sharedSheet.close()
            }
        }
    }

    LocalSheet {
        id: editorSheet
        property string ulid
        bodyName: "folio-sheet"
        wide: page.wide
        fill: page.theme.background
        dark: page.theme.dark
        sourceComponent: FolioEditor {
            app: page.app
            theme: page.theme
            ulid: editorSheet.ulid
            onDone: editorSheet.close()
        }
    }
}
