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

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                id: reloadNote
                objectName: "focus.reloadNote"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 12
                visible: frameModel.reloadNote
                implicitHeight: noteRow.implicitHeight + 8
                radius: HubTheme.controlRadius
                color: HubTheme.accent

                RowLayout {
                    id: noteRow
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 4
                    spacing: 10

                    HubIcon {
                        name: "refresh"
                        size: 16
                        color: HubTheme.accentForeground
                    }

                    Text {
                        objectName: "focus.reloadNote.text"
                        Layout.fillWidth: true
                        text: "Sites already open may need a reload."
                        textFormat: Text.PlainText
                        font: HubTheme.bodyMedium
                        color: HubTheme.accentForeground
                        elide: Text.ElideRight
                    }

                    IconButton {
                        objectName: "focus.reloadNote.dismiss"
                        iconName: "close"
                        iconSize: 14
                        iconColor: HubTheme.accentForeground
                        toolTip: "Dismiss"
                        onClicked: frameModel.dismissReloadNote()
                    }
                }
            }

            Loader {
                id: pageArea
                objectName: "focus.pageArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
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
        }
    }

    // The view of each page, made fresh whenever the page changes.
    readonly property var pageViews: ({
            "home": homePage,
            "history": historyPage,
            "account": accountPage
        })

    Component {
        id: homePage
        FocusHomePage {}
    }

    Component {
        id: historyPage
        FocusHistoryPage {}
    }

    Component {
        id: accountPage
        FocusAccountPage {}
    }

    // Blocklists and schedules have no page here yet.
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
