import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The Shared tab: group invitations, the groups and the friends. On wide windows the list
// takes five parts of the width and the selected group the other six.
FocusScope {
    id: screen

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    property bool wide: false
    property var entry: null
    readonly property alias model: tab
    // Changes only when another group is to be shown, so the pane's view is made anew then
    // and only then.
    readonly property string paneKey: wide ? tab.paneUlid : ""

    objectName: "shared-screen"

    SharedScreenModel {
        id: tab
        app: screen.app
        snackHost: screen.snackHost
        wide: screen.wide
    }

    LargeTitlePage {
        id: list
        objectName: "shared-list"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: screen.wide ? Math.round((screen.width - 1) * 5 / 11) : screen.width
        focus: true
        theme: screen.theme
        title: "Shared"
        // The floating tab bar covers the bottom of narrow windows.
        bottomSpace: screen.wide ? 32 : 110
        coveredBelow: screen.wide ? 0 : BudgetKit.coveredByBar
        refreshable: true
        onRefresh: tab.refresh()
        actions: [
            SyncStatusButton {
                app: screen.app
                theme: screen.theme
            },
            BarButton {
                objectName: "shared-new"
                theme: screen.theme
                iconName: "add"
                toolTip: "New group"
                onPressedAction: tab.newGroup()
            }
        ]

        InsetGroup {
            objectName: "shared-invites"
            Layout.fillWidth: true
            visible: tab.invites.length > 0
            theme: screen.theme
            header: tab.invitesHeading
            dividerIndent: 64
            Repeater {
                model: tab.invites
                delegate: GroupInviteRow {
                    required property var modelData
                    theme: screen.theme
                    invite: modelData
                    onAccepted: tab.accept(modelData.ulid, modelData.name)
                    onDeclined: tab.decline(modelData.ulid)
                }
            }
        }

        BusyIndicator {
            objectName: "shared-loading"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            visible: tab.loading
            running: visible
        }

        InsetGroup {
            objectName: "shared-groups"
            Layout.fillWidth: true
            visible: tab.groups.length > 0
            theme: screen.theme
            header: "Groups"
            dividerIndent: 64
            Repeater {
                model: tab.groups
                delegate: GroupListRow {
                    required property var modelData
                    theme: screen.theme
                    group: modelData
                    selected: modelData.selected
                    leftPadding: 12
                    rightPadding: 12
                    onOpened: tab.open(modelData.ulid)
                }
            }
        }

        EmptyState {
            objectName: "shared-empty"
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            visible: !tab.loading && tab.groups.length === 0
            theme: screen.theme
            iconName: "people"
            title: "Share a budget or a trip"
            message: "Keep a monthly household budget with your partner, or split a trip with friends. Everyone adds what they spend and sees who owes whom."
            actionText: "Create a group"
            actionKey: "shared-create-empty"
            onAction: tab.newGroup()
        }

        FriendsSection {
            Layout.fillWidth: true
            theme: screen.theme
            shared: tab
            requests: tab.requests
        }
    }

    // The page shows its spinner until the sync of a pull ends.
    Connections {
        target: tab
        function onChanged() {
            if (!tab.refreshing)
                list.refreshing = false;
        }
    }

    Rectangle {
        id: divider
        visible: screen.wide
        anchors.left: list.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: screen.theme.divider
    }

    Item {
        id: pane
        objectName: "shared-pane"
        visible: screen.wide
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true

        NoGroupSelected {
            anchors.fill: parent
            visible: screen.paneKey === ""
            theme: screen.theme
        }
        Repeater {
            model: screen.paneKey !== "" ? [screen.paneKey] : []
            delegate: Loader {
                id: paneView
                required property string modelData
                objectName: "pane-" + modelData
                width: pane.width
                height: pane.height
                sourceComponent: Component {
                    GroupDetailView {
                        app: screen.app
                        theme: screen.theme
                        snackHost: screen.snackHost
                        wide: screen.wide
                        groupUlid: paneView.modelData
                        inPane: true
                    }
                }
            }
        }
    }
}
