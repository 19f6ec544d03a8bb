import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// Sharing one note with friends: the permission for new shares, who has access, and the
// friends who could get it.
AdaptiveSheet {
    id: sheet
    required property var pane
    readonly property var share: pane.shareSheet
    objectName: "share-sheet"
    onDismissed: pane.closeShare()

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 10
        visible: sheet.share !== null

        Text {
            objectName: "share-heading"
            Layout.fillWidth: true
            text: sheet.share ? sheet.share.heading : ""
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            color: NotesLook.foreground
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: "Friends you share with see changes on every device."
            horizontalAlignment: Text.AlignHCenter
            color: NotesLook.muted
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 0
            Repeater {
                model: [{ value: "write", label: "Can edit", icon: "edit" }, { value: "read", label: "View only", icon: "eye" }]
                delegate: Button {
                    font.capitalization: Font.MixedCase
                    required property var modelData
                    objectName: "permission-" + modelData.value
                    text: modelData.label
                    checked: sheet.share && sheet.share.permission === modelData.value
                    // The chosen one filled in the primary colour, its label in the ink on it.
                    M.Material.background: checked ? NotesLook.primary : "transparent"
                    M.Material.foreground: checked ? NotesLook.primaryInk : NotesLook.foreground
                    icon.source: KitImages.icon(modelData.icon, checked ? NotesLook.primaryInk : NotesLook.foreground)
                    icon.width: 16
                    icon.height: 16
                    focus: modelData.value === "write"
                    onClicked: sheet.share.permission = modelData.value
                }
            }
        }

        Text {
            visible: sheet.share && sheet.share.participants.length > 0
            text: "Shared with"
            font.pixelSize: 19
            font.bold: true
            color: NotesLook.foreground
        }
        Repeater {
            model: sheet.share ? sheet.share.participants : []
            delegate: RowLayout {
                required property var modelData
                objectName: "shared-" + modelData.userUlid
                Layout.fillWidth: true
                spacing: 10
                PersonAvatar {
                    objectName: "shared-avatar-" + modelData.userUlid
                    initials: modelData.initials
                    size: 28
                }
                Text {
                    Layout.fillWidth: true
                    text: modelData.name
                    textFormat: Text.PlainText
                    color: NotesLook.foreground
                }
                Text {
                    text: modelData.label
                    color: NotesLook.muted
                }
                BusyIndicator {
                    visible: sheet.share.busyUser === modelData.userUlid
                    running: visible
                    implicitWidth: 22
                    implicitHeight: 22
                }
                IconButton {
                    objectName: "unshare-" + modelData.userUlid
                    visible: sheet.share.busyUser !== modelData.userUlid
                    iconName: "remove-circle"
                    tip: "Stop sharing"
                    tone: NotesLook.danger
                    onClicked: sheet.share.unshare(modelData.userUlid)
                }
            }
        }

        Text {
            text: "Friends"
            font.pixelSize: 19
            font.bold: true
            color: NotesLook.foreground
        }
        ItemDelegate {
            focusPolicy: Qt.StrongFocus
            objectName: "add-friends"
            visible: sheet.share && sheet.share.noFriends
            Layout.fillWidth: true
            text: "Add friends"
            onClicked: {
                sheet.finish();
                sheet.share.addFriends();
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(280, contentHeight)
            clip: true
            model: sheet.share ? sheet.share.candidates : []
            delegate: ItemDelegate {
                focusPolicy: Qt.StrongFocus
                required property var modelData
                objectName: "friend-" + modelData.userUlid
                width: ListView.view.width
                enabled: sheet.share.busyUser.length === 0
                onClicked: sheet.share.share(modelData.userUlid)
                contentItem: RowLayout {
                    spacing: 10
                    PersonAvatar {
                        objectName: "candidate-avatar-" + modelData.userUlid
                        initials: modelData.initials
                        size: 28
                    }
                    Text {
                        text: modelData.name
                        textFormat: Text.PlainText
                        color: NotesLook.foreground
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.username
                        textFormat: Text.PlainText
                        color: NotesLook.muted
                    }
                    Item {
                        implicitWidth: 22
                        implicitHeight: 22
                        readonly property bool sharing: sheet.share.busyUser === modelData.userUlid
                        KitIcon {
                            anchors.centerIn: parent
                            visible: !parent.sharing
                            name: "add-circle"
                            color: NotesLook.accent
                            size: 18
                        }
                        BusyIndicator {
                            objectName: "candidate-busy-" + modelData.userUlid
                            anchors.fill: parent
                            visible: parent.sharing
                            running: visible
                        }
                    }
                }
            }
        }
        Text {
            Layout.fillWidth: true
            visible: sheet.share && sheet.share.friendsFooter.length > 0
            text: sheet.share ? sheet.share.friendsFooter : ""
            font.pixelSize: 13
            color: NotesLook.muted
            wrapMode: Text.Wrap
        }
    }
}
