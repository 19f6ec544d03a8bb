import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// One group of category rows in a card, with an optional header and a footer.
ColumnLayout {
    id: group

    required property BudgetTheme theme
    required property var rows
    property string header
    property string footer

    signal open(string ulid)
    signal act(string action, string ulid, string name)

    spacing: 6

    SectionHeader {
        Layout.fillWidth: true
        visible: group.header.length > 0
        theme: group.theme
        title: group.header
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight
        radius: 14
        color: group.theme.surface
        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            Repeater {
                model: group.rows
                delegate: ItemDelegate {
                    id: row
                    required property var model
                    readonly property string ulid: model.ulid
                    readonly property string name: model.name
                    readonly property bool archived: model.archived
                    objectName: "category-" + ulid
                    Layout.fillWidth: true
                    implicitHeight: 60
                    focusPolicy: Qt.StrongFocus
                    onClicked: group.open(ulid)
                    contentItem: RowLayout {
                        spacing: 12
                        EmojiAvatar {
                            emoji: row.model.icon
                            tint: row.model.color.length > 0 ? row.model.color : "#7B8794"
                            size: 38
                            opacity: row.archived ? 0.5 : 1
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: row.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: group.theme.foreground
                            }
                            Text {
                                text: row.model.kindLabel
                                font.pixelSize: 12
                                color: group.theme.muted
                            }
                        }
                        ToolButton {
                            objectName: "category-menu-" + row.ulid
                            icon.source: "icons/more.svg"
                            icon.color: group.theme.muted
                            ToolTip.visible: hovered
                            ToolTip.text: "More"
                            Accessible.name: "More"
                            onClicked: menu.open()
                            Menu {
                                id: menu
                                MenuItem {
                                    objectName: "category-menu-edit"
                                    text: "Edit"
                                    onTriggered: group.act("edit", row.ulid, row.name)
                                }
                                MenuItem {
                                    objectName: row.archived ? "category-menu-unarchive" : "category-menu-archive"
                                    text: row.archived ? "Unarchive" : "Archive"
                                    onTriggered: group.act(row.archived ? "unarchive" : "archive", row.ulid, row.name)
                                }
                                MenuItem {
                                    objectName: "category-menu-delete"
                                    text: "Delete"
                                    onTriggered: group.act("delete", row.ulid, row.name)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    Text {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        text: group.footer
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: group.theme.muted
    }
}
