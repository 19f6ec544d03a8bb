import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub

// The pane of one task list: its title and owner menu, quick add, the open tasks and the
// completed ones behind their "Completed (n)" button. Made anew for every list.
GlassCard {
    id: card
    objectName: "tasks.pane"

    required property TaskPaneModel pane

    strong: true

    function rename() {
        PageKit.askText(card, "Save", "Rename list", "", card.pane.title, answer => {
            if (answer !== null)
                card.pane.rename(answer);
        });
    }

    function edit(ulid) {
        const sheet = card.pane.openSheet(ulid);
        if (!sheet)
            return;
        PageKit.showSheet(card, "Task", sheetBody, () => card.pane.closeSheet());
    }

    property Component sheetBody: Component {
        TaskSheet {
            sheet: card.pane.sheet
        }
    }

    Connections {
        target: card.pane
        function onAdded() {
            quickAdd.clear();
            quickAdd.forceActiveFocus();
        }
    }

    ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true

            Text {
                objectName: "tasks.pane.title"
                Layout.fillWidth: true
                text: card.pane.title
                textFormat: Text.PlainText
                font: HubTheme.titleLarge
                color: HubTheme.foreground
                elide: Text.ElideRight
            }
            IconButton {
                id: menuButton
                objectName: "tasks.menu"
                visible: card.pane.isOwner
                iconName: "more"
                iconSize: 20
                toolTip: "List options"
                onClicked: menu.open()

                Menu {
                    id: menu
                    y: menuButton.height

                    MenuItem {
                        objectName: "tasks.menu.rename"
                        text: "Rename"
                        onTriggered: card.rename()
                    }
                    MenuItem {
                        objectName: "tasks.menu.delete"
                        text: "Delete list"
                        onTriggered: card.pane.deleteList()
                    }
                }
            }
        }

        InputField {
            id: quickAdd
            objectName: "tasks.add"
            Layout.fillWidth: true
            visible: card.pane.canEdit
            placeholderText: "Add a task and press Enter"
            leftPadding: 44
            activeFocusOnTab: true
            onAccepted: card.pane.addTask(text)

            HubIcon {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "add"
                size: 18
                color: HubTheme.mutedForeground
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Text {
                objectName: "tasks.nothing"
                anchors.centerIn: parent
                visible: card.pane.state === "empty"
                text: "Nothing here yet."
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.mutedForeground
            }

            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 8
                visible: card.pane.state === "error"

                Text {
                    objectName: "tasks.pane.error"
                    width: parent.width
                    text: card.pane.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                }
                TextButton {
                    objectName: "tasks.pane.retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Try again"
                    onClicked: card.pane.retry()
                }
            }

            Flickable {
                id: scroller
                anchors.fill: parent
                visible: card.pane.state === "rows"
                clip: true
                contentWidth: width
                contentHeight: rows.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: rows
                    width: scroller.width
                    spacing: 2

                    Repeater {
                        model: card.pane.openTasks
                        delegate: TaskRow {
                            width: rows.width
                            pane: card.pane
                            onEdit: ulid => card.edit(ulid)
                        }
                    }

                    TextButton {
                        id: completedButton
                        objectName: "tasks.completed"
                        visible: card.pane.doneCount > 0
                        text: card.pane.completedLabel
                        onClicked: card.pane.completedShown = !card.pane.completedShown

                        contentItem: Row {
                            spacing: 6
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: completedButton.text
                                textFormat: Text.PlainText
                                font: completedButton.font
                                color: HubTheme.mutedForeground
                            }
                            HubIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: card.pane.completedShown ? "expand-less" : "expand-more"
                                size: 16
                                color: HubTheme.mutedForeground
                            }
                        }
                    }

                    Repeater {
                        model: card.pane.completedShown ? card.pane.doneTasks : null
                        delegate: TaskRow {
                            width: rows.width
                            pane: card.pane
                            onEdit: ulid => card.edit(ulid)
                        }
                    }
                }
            }
        }
    }
}
