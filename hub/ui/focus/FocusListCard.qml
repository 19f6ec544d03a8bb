import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub

// One block list: a header that opens and closes it, its menu, and when open its sites and
// the field that adds one. While a strict session uses the list, removing is locked.
GlassCard {
    id: card

    required property string listId
    required property string name
    required property string count
    required property bool locked
    required property var items
    property Item pageItem
    property FocusListsModel listsModel

    // Kept while the card exists.
    property bool expanded: false
    readonly property string lockText: "Locked while a strict session uses this list"

    objectName: "focus.list." + listId
    padding: 0

    Connections {
        target: card.listsModel
        function onSiteAdded(listId) {
            if (listId === card.listId)
                addField.clear();
        }
    }

    ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            ItemDelegate {
                id: header
                objectName: "focus.list." + card.listId + ".header"
                Layout.fillWidth: true
                leftPadding: 20
                rightPadding: 8
                topPadding: 14
                bottomPadding: 14
                Accessible.name: card.name
                // A delegate is no Tab stop by default; the header opens the card.
                focusPolicy: Qt.StrongFocus
                onClicked: card.expanded = !card.expanded
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                background: Item {}

                contentItem: RowLayout {
                    spacing: 10

                    Text {
                        objectName: "focus.list." + card.listId + ".name"
                        // Whole pixels: a fractional width elides a text that fits.
                        Layout.fillWidth: true
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: card.name
                        textFormat: Text.PlainText
                        font: PageKit.font(HubTheme.fontFamilies, 15, Font.DemiBold)
                        color: HubTheme.foreground
                        elide: Text.ElideRight
                    }

                    Text {
                        objectName: "focus.list." + card.listId + ".count"
                        text: card.count
                        textFormat: Text.PlainText
                        font: HubTheme.bodyMedium
                        color: HubTheme.mutedForeground
                    }

                    StrictLock {
                        objectName: "focus.listLock." + card.listId
                        visible: card.locked
                        message: card.lockText
                    }

                    Item {
                        Layout.fillWidth: true
                    }

                    HubIcon {
                        objectName: "focus.list." + card.listId + ".chevron"
                        name: card.expanded ? "expand-less" : "expand-more"
                        size: 20
                        color: HubTheme.mutedForeground
                    }
                }
            }

            IconButton {
                id: menuButton
                objectName: "focus.listMenu." + card.listId
                Layout.rightMargin: 8
                iconName: "more"
                iconSize: 20
                toolTip: "List options"
                onClicked: menu.open()

                Menu {
                    id: menu
                    y: menuButton.height

                    MenuItem {
                        objectName: "focus.listMenu." + card.listId + ".rename"
                        text: "Rename"
                        onTriggered: card.listsModel.rename(card.pageItem, card.listId)
                    }
                    MenuItem {
                        objectName: "focus.listMenu." + card.listId + ".delete"
                        text: "Delete list"
                        enabled: !card.locked
                        onTriggered: card.listsModel.deleteList(card.pageItem, card.listId)
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "focus.list." + card.listId + ".body"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            Layout.bottomMargin: 16
            visible: card.expanded
            spacing: 4

            Text {
                objectName: "focus.list." + card.listId + ".lockNote"
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                visible: card.locked
                text: "A strict session is using this list. You can add sites; removing them waits until it ends."
                textFormat: Text.PlainText
                font: HubTheme.bodySmall
                color: HubTheme.mutedForeground
                wrapMode: Text.Wrap
            }

            Repeater {
                model: card.items

                delegate: RowLayout {
                    id: itemRow
                    required property var modelData
                    objectName: "focus.item." + modelData.id
                    Layout.fillWidth: true
                    spacing: 10

                    HubIcon {
                        name: "globe"
                        size: 16
                        color: HubTheme.mutedForeground
                    }

                    Text {
                        objectName: "focus.item." + itemRow.modelData.id + ".pattern"
                        // Whole pixels: a fractional width elides a text that fits.
                        Layout.fillWidth: true
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: itemRow.modelData.pattern
                        textFormat: Text.PlainText
                        font: HubTheme.bodyMedium
                        color: HubTheme.foreground
                        elide: Text.ElideRight
                    }

                    Text {
                        objectName: "focus.item." + itemRow.modelData.id + ".kind"
                        Layout.leftMargin: 2
                        text: itemRow.modelData.kind
                        textFormat: Text.PlainText
                        font: HubTheme.bodySmall
                        color: HubTheme.mutedForeground
                    }

                    Item {
                        Layout.fillWidth: true
                    }

                    IconButton {
                        objectName: "focus.removeItem." + itemRow.modelData.id
                        iconName: "close"
                        iconSize: 16
                        enabled: !card.locked
                        toolTip: card.locked ? card.lockText : "Remove"
                        onClicked: card.listsModel.removeItem(card.pageItem, card.listId, itemRow.modelData.id)
                    }
                }
            }

            InputField {
                id: addField
                objectName: "focus.addSite." + card.listId
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.rightMargin: 8
                leftPadding: 44
                placeholderText: "Add a website, like youtube.com or reddit.com/r/all"
                activeFocusOnTab: true
                onAccepted: card.listsModel.addSite(card, card.listId, text)

                HubIcon {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "add"
                    size: 18
                    color: HubTheme.mutedForeground
                }
            }
        }
    }
}
