import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// The Focus section: a fixed sidebar and one page at a time. While it is shown the focus
// status is polled; every visit starts at Home.
Item {
    id: app
    objectName: "focus.app"

    // Called with a help topic; the shell's help opener.
    property var helpHandler: null
    // Found by the pages' help and link calls.
    readonly property FocusFrameModel focusFrameModel: frameModel

    FocusFrameModel {
        id: frameModel
        objectName: "focus.model"
        hub: Hub
        helpHandler: app.helpHandler
    }

    Component.onCompleted: frameModel.start()
    Component.onDestruction: frameModel.stop()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        FocusSidebar {
            Layout.preferredWidth: 220
            Layout.fillHeight: true
            model: frameModel
        }

        // Anchored rather than laid out: the note and the page move the moment the note
        // shows or goes, so nothing of the page lies over the note, even before the next
        // frame.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                id: pageArea
                objectName: "focus.pageArea"
                anchors.top: reloadNote.visible ? reloadNote.bottom : parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                sourceComponent: {
                    switch (frameModel.content) {
                    case "reconnect":
                        return reconnectCard;
                    case "otherAccount":
                        return otherAccount;
                    case "connect":
                        return connectService;
                    case "page":
                        return app.pageViews[frameModel.page] ?? emptyPage;
                    default:
                        return null;
                    }
                }
            }

            Rectangle {
                id: reloadNote
                objectName: "focus.reloadNote"
                // Over the page, whatever its content does.
                z: 1
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.topMargin: 12
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                visible: frameModel.reloadNote
                height: Math.max(dismissNote.implicitHeight, noteText.implicitHeight) + 8
                radius: HubTheme.controlRadius
                color: HubTheme.accent

                HubIcon {
                    id: noteIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "refresh"
                    size: 16
                    color: HubTheme.accentForeground
                }

                Text {
                    id: noteText
                    objectName: "focus.reloadNote.text"
                    anchors.left: noteIcon.right
                    anchors.leftMargin: 10
                    anchors.right: dismissNote.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Sites already open may need a reload."
                    textFormat: Text.PlainText
                    font: HubTheme.bodyMedium
                    color: HubTheme.accentForeground
                    elide: Text.ElideRight
                }

                IconButton {
                    id: dismissNote
                    objectName: "focus.reloadNote.dismiss"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    iconSize: 14
                    iconColor: HubTheme.accentForeground
                    toolTip: "Dismiss"
                    onClicked: frameModel.dismissReloadNote()
                }
            }
        }
    }

    // The view of each page, made fresh whenever the page changes.
    readonly property var pageViews: ({
            "home": homePage,
            "lists": listsPage,
            "schedules": schedulesPage,
            "history": historyPage,
            "account": accountPage
        })

    Component {
        id: homePage
        FocusHomePage {}
    }

    Component {
        id: listsPage
        FocusListsPage {}
    }

    Component {
        id: schedulesPage
        FocusSchedulesPage {}
    }

    Component {
        id: historyPage
        FocusHistoryPage {}
    }

    Component {
        id: accountPage
        FocusAccountPage {}
    }

    Component {
        id: emptyPage
        Item {}
    }

    Component {
        id: reconnectCard
        Item {
            ReconnectCard {
                objectName: "focus.reconnect"
                anchors.centerIn: parent
                width: Math.min(380, parent.width - 48)
                app: "focus"
            }
        }
    }

    Component {
        id: otherAccount
        Item {
            EmptyState {
                id: banner
                objectName: "focus.otherAccount"
                anchors.centerIn: parent
                width: Math.min(380, parent.width - 48)
                icon: "manage-accounts"
                title: frameModel.otherAccountTitle
                message: "Its lists, schedules and blocking belong to that account. Nothing is changed unless you choose to use your account here."
                action: FilledButton {
                    objectName: "focus.otherAccount.use"
                    text: "Use my account here"
                    onClicked: frameModel.useMyAccount(banner)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }
            }
        }
    }

    Component {
        id: connectService
        Item {
            EmptyState {
                id: banner
                objectName: "focus.connect"
                anchors.centerIn: parent
                width: Math.min(380, parent.width - 48)
                icon: "link"
                title: "Connect Zavrik Focus to your account"
                message: "Zavrik Focus is installed on this PC but not signed in. Connect it to use your lists and schedules."
                action: FilledButton {
                    objectName: "focus.connect.action"
                    text: "Connect"
                    onClicked: frameModel.connectService(banner)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }
            }
        }
    }
}
