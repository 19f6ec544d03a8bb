import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub
import Zavrik.Kit

// The workspace's own tasks page: the rail of task lists and the pane of the selected one.
// While notes needs the password again it is only the reconnect card.
FocusScope {
    id: page
    objectName: "tasksScreen"

    readonly property TasksPageModel model: tasksModel

    function newList() {
        PageKit.askText(page, "Create", "New list", "For example Home or Work", "", answer => {
            if (answer !== null)
                tasksModel.createList(answer);
        });
    }

    TasksPageModel {
        id: tasksModel
        objectName: "tasks.model"
        hub: Hub
    }

    Connections {
        target: tasksModel
        function onNotice(text) {
            PageKit.toast(page, text);
        }
    }

    ReconnectCard {
        objectName: "tasks.reconnect"
        anchors.centerIn: parent
        width: Math.min(380, parent.width)
        visible: tasksModel.needsSignIn
        app: "notes"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !tasksModel.needsSignIn
        enabled: visible

        PageHeader {
            Layout.fillWidth: true
            title: "Tasks"
            action: FilledIconButton {
                objectName: "tasks.newList"
                text: "New list"
                iconName: "plus"
                enabled: tasksModel.canWrite
                onClicked: page.newList()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.bottomMargin: 24

            EmptyState {
                objectName: "tasks.empty"
                anchors.centerIn: parent
                width: Math.min(380, parent.width)
                visible: tasksModel.state === "empty"
                icon: "check-circle"
                title: "No task lists yet"
                message: "Make a list, then add the things you want to get done."
                action: FilledIconButton {
                    objectName: "tasks.empty.newList"
                    text: "New list"
                    iconName: "plus"
                    enabled: tasksModel.canWrite
                    onClicked: page.newList()
                }
            }

            Column {
                anchors.centerIn: parent
                width: Math.min(380, parent.width)
                spacing: 8
                visible: tasksModel.state === "error"

                Text {
                    objectName: "tasks.error"
                    width: parent.width
                    text: tasksModel.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                }
                TextButton {
                    objectName: "tasks.retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Try again"
                    onClicked: tasksModel.retry()
                }
            }

            RowLayout {
                anchors.fill: parent
                spacing: 20
                visible: tasksModel.state === "rows" || tasksModel.state === "loading"

                ListView {
                    id: rail
                    objectName: "tasks.rail"
                    Layout.preferredWidth: 240
                    Layout.fillHeight: true
                    clip: true
                    spacing: 2
                    model: tasksModel.lists
                    activeFocusOnTab: true
                    currentIndex: tasksModel.selectedIndex
                    boundsBehavior: Flickable.StopAtBounds

                    // The keys move the selection itself, so the rail's current row stays the
                    // selected list.
                    Keys.onUpPressed: tasksModel.selectIndex(currentIndex - 1)
                    Keys.onDownPressed: tasksModel.selectIndex(currentIndex + 1)
                    Keys.onReturnPressed: tasksModel.selectIndex(currentIndex)
                    Keys.onEnterPressed: tasksModel.selectIndex(currentIndex)
                    Keys.onSpacePressed: tasksModel.selectIndex(currentIndex)

                    delegate: Rectangle {
                        id: railEntry

                        required property string ulid
                        required property string title
                        required property bool shared
                        required property int index

                        objectName: "tasks.list." + ulid
                        width: ListView.view.width
                        height: 40
                        radius: 10
                        color: ulid === tasksModel.selected ? HubTheme.accent : "transparent"

                        FocusMark {
                            control: railEntry.ListView.isCurrentItem ? rail : null
                            radius: 10
                            outset: 0
                        }

                        Behavior on color {
                            ColorAnimation { duration: 200 }
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 6

                            Text {
                                objectName: "tasks.list." + railEntry.ulid + ".title"
                                Layout.fillWidth: true
                                text: railEntry.title
                                textFormat: Text.PlainText
                                font: PageKit.font(HubTheme.fontFamilies, 14, Font.Medium)
                                color: HubTheme.foreground
                                elide: Text.ElideRight
                            }
                            HubIcon {
                                visible: railEntry.shared
                                name: "people"
                                size: 14
                                color: HubTheme.mutedForeground
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: tasksModel.select(railEntry.ulid)
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Repeater {
                        model: tasksModel.pane ? [tasksModel.pane] : []

                        delegate: TaskPane {
                            required property TaskPaneModel modelData
                            anchors.fill: parent
                            pane: modelData
                        }
                    }
                }
            }
        }
    }
}
