import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// The Shared tab's friends: incoming friend requests, each friend with our balance, and
// an invitation to add someone while there is neither.
ColumnLayout {
    id: section

    required property BudgetTheme theme
    // The tab's model: the friends, and the actions on them.
    required property SharedScreenModel shared
    // Friend requests: [{ulid, name, avatar}]
    property var requests: []

    objectName: "friends-section"
    spacing: 6

    InsetGroup {
        Layout.fillWidth: true
        theme: section.theme
        header: "Friends"
        headerTrailing: Component {
            Button {
                objectName: "friends-add"
                flat: true
                text: "Add friend"
                onClicked: section.shared.addFriend()
            }
        }

        Repeater {
            model: section.requests
            delegate: Item {
                id: request
                required property var modelData
                objectName: "friend-request-" + modelData.ulid
                Layout.fillWidth: true
                implicitHeight: requestBody.implicitHeight + 20
                RowLayout {
                    id: requestBody
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 12
                    MemberAvatar {
                        size: 40
                        name: request.modelData.avatar
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: request.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            color: section.theme.foreground
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Wants to be friends"
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: section.theme.muted
                        }
                    }
                    ToolButton {
                        objectName: "friend-decline-" + request.modelData.ulid
                        ToolTip.visible: hovered
                        ToolTip.text: "Decline"
                        Accessible.name: "Decline"
                        contentItem: BudgetIcon {
                            implicitWidth: 18
                            implicitHeight: 18
                            name: "close"
                            color: section.theme.muted
                        }
                        onClicked: section.shared.declineFriend(request.modelData.ulid)
                    }
                    InlineButton {
                        objectName: "friend-accept-" + request.modelData.ulid
                        text: "Accept"
                        onClicked: section.shared.acceptFriend(request.modelData.ulid)
                    }
                }
            }
        }

        Repeater {
            model: section.shared.friends
            delegate: AbstractButton {
                id: friendRow
                required property var modelData
                objectName: "friend-" + modelData.ulid
                Layout.fillWidth: true
                implicitHeight: friendBody.implicitHeight + 20
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.name: modelData.name
                onClicked: section.shared.openFriend(modelData.ulid)
                background: Rectangle {
                    color: friendRow.down || friendRow.hovered
                           ? Qt.rgba(section.theme.muted.r, section.theme.muted.g, section.theme.muted.b, 0.10)
                           : "transparent"
                    FocusMark {
                        control: friendRow
                        outset: 0
                    }
                }
                contentItem: RowLayout {
                    id: friendBody
                    spacing: 12
                    MemberAvatar {
                        Layout.leftMargin: 0
                        size: 40
                        name: friendRow.modelData.name
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: friendRow.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            color: section.theme.foreground
                        }
                        Text {
                            objectName: "friend-line-" + friendRow.modelData.ulid
                            Layout.fillWidth: true
                            text: friendRow.modelData.line
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: friendRow.modelData.tone < 0 ? section.theme.expense
                                 : friendRow.modelData.tone > 0 ? section.theme.income : section.theme.muted
                        }
                    }
                    BudgetIcon {
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        name: "chevron-right"
                        color: section.theme.muted
                    }
                }
                leftPadding: 12
                rightPadding: 12
            }
        }

        GroupRow {
            objectName: "friends-empty"
            visible: section.requests.length === 0 && section.shared.friends.length === 0
            theme: section.theme
            tappable: true
            title: "Add the people you split costs with"
            subtitle: "Then split any expense with them from Add expense."
            leftPadding: 12
            rightPadding: 12
            leading: Component {
                BudgetIcon {
                    implicitWidth: 24
                    implicitHeight: 24
                    name: "person"
                    color: section.theme.primary
                }
            }
            onClicked: section.shared.addFriend()
        }
    }

    Button {
        objectName: "friends-help"
        flat: true
        text: "About friends"
        onClicked: section.shared.help()
    }
}
