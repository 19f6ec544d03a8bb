import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The friends page: the add field, incoming requests, friends and sent requests. Every
// action waits for the server and the sync; while one runs, every action is disabled.
FocusScope {
    id: screen
    required property var pane
    readonly property var model: pane.newFriends(screen)
    signal back()

    Keys.onEscapePressed: screen.back()

    // One person: avatar, name, second line, and the row's buttons.
    component PersonRow: Item {
        id: row
        required property var person
        property bool faded: false
        default property alias actions: buttons.data
        Layout.fillWidth: true
        implicitHeight: 60
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 8
            spacing: 12
            PersonAvatar {
                size: 36
                initials: row.person.initials
                tone: row.faded ? NotesLook.muted : NotesLook.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: row.person.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    color: NotesLook.foreground
                }
                Text {
                    Layout.fillWidth: true
                    text: row.person.line
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: NotesLook.muted
                }
            }
            RowLayout {
                id: buttons
                spacing: 4
            }
        }
    }

    LargeTitleScaffold {
        id: frame
        anchors.fill: parent
        focus: true
        key: "friends"
        title: "Friends"
        flickable: flick
        leading: IconButton {
            objectName: "page-back"
            iconName: "chevron-left"
            tip: "Back"
            onClicked: screen.back()
        }

        Flickable {
            id: flick
            objectName: "friends-page"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 48
            clip: true

            ColumnLayout {
                id: column
                width: flick.width
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 6
                    TextField {
                        id: field
                        objectName: "friend-add"
                        Layout.fillWidth: true
                        focus: true
                        placeholderText: "Add by username or email"
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        EnterKey.type: Qt.EnterKeySend
                        leftPadding: 36
                        rightPadding: send.visible ? 44 : 12
                        onTextEdited: screen.model.draft = text
                        Keys.onReturnPressed: screen.model.send()
                        Keys.onEnterPressed: screen.model.send()
                        KitIcon {
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            name: "person-add"
                            size: 14
                            color: NotesLook.muted
                        }
                        IconButton {
                            id: send
                            objectName: "friend-send"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: screen.model.canSend
                            enabled: !screen.model.busy
                            iconName: "cloud-upload"
                            tip: "Send request"
                            tone: NotesLook.primary
                            onClicked: screen.model.send()
                        }
                        Connections {
                            target: screen.model
                            function onDraftChanged() {
                                if (field.text !== screen.model.draft)
                                    field.text = screen.model.draft;
                            }
                        }
                    }
                    Text {
                        objectName: "friend-add-hint"
                        Layout.fillWidth: true
                        text: "Use their exact Zavrik ID username or email."
                        font.pixelSize: 12
                        color: NotesLook.muted
                        wrapMode: Text.Wrap
                    }
                }

                GroupedSection {
                    objectName: "section-requests"
                    Layout.fillWidth: true
                    visible: screen.model.incoming.length > 0
                    hasRows: screen.model.incoming.length > 0
                    title: "Requests"
                    Repeater {
                        model: screen.model.incoming
                        delegate: PersonRow {
                            required property var modelData
                            objectName: "incoming-" + modelData.id
                            person: modelData
                            IconButton {
                                objectName: "decline-" + modelData.id
                                enabled: !screen.model.busy
                                iconName: "close"
                                tip: "Decline"
                                onClicked: screen.model.decline(modelData.id)
                            }
                            AbstractButton {
                                id: accept
                                objectName: "accept-" + modelData.id
                                enabled: !screen.model.busy
                                focusPolicy: Qt.StrongFocus
                                implicitWidth: 36
                                implicitHeight: 36
                                text: "Accept"
                                background: Rectangle {
                                    radius: 18
                                    color: accept.enabled ? NotesLook.primary : NotesLook.muted
                                }
                                FocusMark {
                                    shape: accept.background
                                    radius: 18
                                }
                                contentItem: Item {
                                    KitIcon {
                                        anchors.centerIn: parent
                                        name: "check"
                                        size: 18
                                        color: NotesLook.primaryInk
                                    }
                                }
                                Accessible.name: "Accept"
                                ToolTip.text: "Accept"
                                ToolTip.visible: hovered
                                ToolTip.delay: 500
                                onClicked: screen.model.accept(modelData.id)
                            }
                        }
                    }
                }

                GroupedSection {
                    objectName: "section-friends"
                    Layout.fillWidth: true
                    hasRows: screen.model.friends.length > 0
                    title: screen.model.friendsTitle
                    footer: screen.model.friendsFooter
                    Repeater {
                        model: screen.model.friends
                        delegate: PersonRow {
                            required property var modelData
                            objectName: "friend-" + modelData.id
                            person: modelData
                            IconButton {
                                objectName: "unfriend-" + modelData.id
                                enabled: !screen.model.busy
                                iconName: "person-remove"
                                tip: "Unfriend"
                                tone: NotesLook.danger
                                onClicked: screen.model.unfriend(modelData.userUlid)
                            }
                        }
                    }
                }

                GroupedSection {
                    objectName: "section-sent"
                    Layout.fillWidth: true
                    visible: screen.model.outgoing.length > 0
                    hasRows: screen.model.outgoing.length > 0
                    title: "Sent"
                    Repeater {
                        model: screen.model.outgoing
                        delegate: PersonRow {
                            required property var modelData
                            objectName: "outgoing-" + modelData.id
                            person: modelData
                            faded: true
                        }
                    }
                }
            }
        }
    }
}
