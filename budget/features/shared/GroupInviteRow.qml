import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// An invitation to a group: who asked and what kind of group, with "Decline" and "Accept".
// Both stay enabled; the row goes when the invitation leaves the store.
Item {
    id: row

    required property BudgetTheme theme
    // An entry of SharedScreenModel.invites.
    required property var invite

    signal accepted
    signal declined

    objectName: "shared-invite-" + invite.ulid
    Layout.fillWidth: true
    implicitHeight: body.implicitHeight + 20

    RowLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12
        MemberAvatar {
            size: 40
            name: row.invite.name
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.invite.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: row.theme.foreground
            }
            Text {
                objectName: "shared-invite-subtitle-" + row.invite.ulid
                Layout.fillWidth: true
                text: row.invite.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                color: row.theme.muted
            }
        }
        Button {
            objectName: "invite-decline-" + row.invite.ulid
            flat: true
            text: "Decline"
            onClicked: row.declined()
        }
        InlineButton {
            objectName: "invite-accept-" + row.invite.ulid
            text: "Accept"
            onClicked: row.accepted()
        }
    }
}
