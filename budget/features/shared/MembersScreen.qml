import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The people of a shared group: invite someone, see who is in, invited or gone, and leave
// the group; its owner also removes people and deletes the group.
LargeTitlePage {
    id: page

    required property BudgetAppModel app
    property SnackHost snackHost: null
    property bool wide: false
    property var entry: null
    readonly property alias model: members

    objectName: "members"
    title: members.status === "ready" ? "People" : ""
    leading: backButton

    MembersModel {
        id: members
        app: page.app
        snackHost: page.snackHost
    }

    onEntryChanged: {
        if (!entry)
            return;
        members.groupUlid = entry.params && entry.params.g ? entry.params.g : "";
        members.start();
    }

    Component {
        id: backButton
        BarButton {
            objectName: "members-back"
            theme: page.theme
            iconName: "chevron-left"
            toolTip: "Back"
            onPressedAction: page.app.pop()
        }
    }

    // One person: avatar, name and line, and the owner's remove button.
    Component {
        id: memberRow
        GroupRow {
            id: row
            leftPadding: 16
            rightPadding: 12
            required property var modelData
            objectName: "member-" + modelData.ulid
            theme: page.theme
            title: modelData.title
            subtitle: modelData.subtitle
            leading: Component {
                MemberAvatar {
                    name: row.modelData.name
                    size: 32
                }
            }
            trailing: Component {
                RoundButton {
                    objectName: "member-remove-" + row.modelData.ulid
                    visible: row.modelData.removable
                    flat: true
                    implicitWidth: visible ? 36 : 0
                    implicitHeight: 36
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: row.modelData.removeTip
                    ToolTip.visible: hovered
                    ToolTip.text: row.modelData.removeTip
                    onClicked: members.remove(row.modelData.ulid)
                    contentItem: Item {
                        Rectangle {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            radius: 10
                            color: page.theme.expense
                            Rectangle {
                                anchors.centerIn: parent
                                width: 10
                                height: 2
                                radius: 1
                                color: "white"
                            }
                        }
                    }
                }
            }
        }
    }

    // The group is not in the store (left, deleted, never synced): why the page is empty.
    EmptyState {
        objectName: "members-missing"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 80
        visible: members.status === "missing"
        theme: page.theme
        iconName: "people"
        title: "Group not available"
        message: "You may have left it, or it was deleted."
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: members.status === "ready"
        spacing: 16

        InsetGroup {
            objectName: "invite-section"
            Layout.fillWidth: true
            theme: page.theme
            header: "Invite someone"
            footer: members.inviteFooter
            GroupedTextField {
                id: inviteField
                theme: page.theme
                hint: "Email or username"
                text: members.inviteText
                onTextChanged: members.inviteText = text
                onSubmitted: members.invite()
                Component.onCompleted: {
                    field.objectName = "invite-handle";
                    field.inputMethodHints = Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText;
                }
                trailing: Component {
                    Button {
                        objectName: "invite-send"
                        flat: true
                        enabled: !members.busy
                        text: "Invite"
                        onClicked: members.invite()
                    }
                }
            }
        }

        InsetGroup {
            objectName: "members-active"
            Layout.fillWidth: true
            theme: page.theme
            header: "Members"
            dividerIndent: 60
            Repeater {
                model: members.active
                delegate: memberRow
            }
        }

        InsetGroup {
            objectName: "members-invited"
            Layout.fillWidth: true
            visible: members.invited.length > 0
            theme: page.theme
            header: "Invited"
            dividerIndent: 60
            Repeater {
                model: members.invited
                delegate: memberRow
            }
        }

        InsetGroup {
            objectName: "members-left"
            Layout.fillWidth: true
            visible: members.left.length > 0
            theme: page.theme
            header: "Left the group"
            dividerIndent: 60
            Repeater {
                model: members.left
                delegate: memberRow
            }
        }

        InsetGroup {
            Layout.fillWidth: true
            theme: page.theme
            GroupRow {
                leftPadding: 16
                rightPadding: 12
                objectName: "group-leave"
                theme: page.theme
                title: "Leave group"
                destructive: true
                tappable: true
                onClicked: members.leave()
            }
            GroupRow {
                leftPadding: 16
                rightPadding: 12
                objectName: "group-delete"
                visible: members.isOwner
                theme: page.theme
                title: "Delete group"
                destructive: true
                tappable: true
                onClicked: members.deleteGroup()
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: "Changes to people need an internet connection."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: page.theme.muted
        }
    }
}
