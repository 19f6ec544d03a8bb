import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// The five tabs around the current branch: a side rail on wide layouts, a bottom bar on
// narrow ones; Needs action carries the badge. Each branch keeps its page while another
// tab is shown.
FocusScope {
    id: shell

    required property var pane
    required property bool wide

    readonly property var destinations: [
        { "key": "needs-action", "label": "Needs action" },
        { "key": "watching", "label": "Watching" },
        { "key": "resolved", "label": "Resolved" },
        { "key": "digest", "label": "Digest" },
        { "key": "settings", "label": "Settings" }
    ]

    // The feed page of the current branch, or null.
    readonly property var currentFeed: {
        const item = branches.children[shell.pane.currentBranch];
        return item && item.item ? item.item : null;
    }

    component Destination: AbstractButton {
        id: destination

        required property var modelData
        required property int index
        // The Repeater of this rail or bar, to reach the neighbouring tabs.
        property Repeater row: null

        function _focusTab(step) {
            const next = row ? row.itemAt(index + step) : null;
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason);
        }

        objectName: "tab-" + modelData.key
        checkable: false
        checked: shell.pane.currentBranch === index
        focusPolicy: Qt.StrongFocus
        text: modelData.label
        Accessible.role: Accessible.PageTab
        Accessible.name: text
        onClicked: shell.pane.goBranch(index)
        Keys.onReturnPressed: shell.pane.goBranch(index)
        Keys.onEnterPressed: shell.pane.goBranch(index)
        Keys.onUpPressed: event => { if (shell.wide) _focusTab(-1); else event.accepted = false; }
        Keys.onDownPressed: event => { if (shell.wide) _focusTab(1); else event.accepted = false; }
        Keys.onLeftPressed: event => { if (!shell.wide) _focusTab(-1); else event.accepted = false; }
        Keys.onRightPressed: event => { if (!shell.wide) _focusTab(1); else event.accepted = false; }

        implicitWidth: shell.wide ? 96 : 72
        implicitHeight: 56

        background: Rectangle {
            radius: 14
            color: destination.checked ? Qt.rgba(RadarTheme.primary.r, RadarTheme.primary.g, RadarTheme.primary.b, 0.14)
                                       : "transparent"
            border.width: destination.visualFocus ? 2 : 0
            border.color: RadarTheme.primary
        }

        contentItem: Item {
            Text {
                anchors.centerIn: parent
                text: destination.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: destination.checked ? Font.Bold : Font.Medium
                color: destination.checked ? RadarTheme.primary : RadarTheme.foreground
            }
            Rectangle {
                objectName: destination.index === 0 ? "needs-action-badge" : ""
                visible: destination.index === 0 && shell.pane.badge.length > 0
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 2
                width: Math.max(18, badgeText.implicitWidth + 8)
                height: 18
                radius: 9
                color: RadarTheme.critical

                Text {
                    id: badgeText
                    objectName: destination.index === 0 ? "needs-action-badge-text" : ""
                    anchors.centerIn: parent
                    text: shell.pane.badge
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.bold: true
                    color: "white"
                }
            }
        }
    }

    GridLayout {
        anchors.fill: parent
        flow: shell.wide ? GridLayout.LeftToRight : GridLayout.TopToBottom
        rows: shell.wide ? 1 : 2
        columns: shell.wide ? 3 : 1
        rowSpacing: 0
        columnSpacing: 0

        ColumnLayout {
            objectName: "home-rail"
            visible: shell.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 104
            spacing: 4

            Repeater {
                id: railTabs
                model: shell.wide ? shell.destinations : []
                delegate: Destination {
                    Layout.alignment: Qt.AlignHCenter
                    row: railTabs
                }
            }
            Item {
                Layout.fillHeight: true
            }
        }

        Rectangle {
            visible: shell.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: RadarTheme.line
        }

        StackLayout {
            id: branches
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: shell.pane.currentBranch

            Repeater {
                model: 3
                delegate: Loader {
                    required property int index
                    // Made the first time its tab is shown, then kept.
                    active: shell.pane.currentBranch === index || item !== null
                    focus: shell.pane.currentBranch === index
                    sourceComponent: FeedScreen {
                        focus: true
                        page: shell.pane.feedPage(index)
                        wide: shell.wide
                        onOpenItem: ulid => shell.pane.openItem(ulid)
                    }
                }
            }
            Item {
                objectName: "digest-page"
            }
            Item {
                objectName: "settings-page"
            }
        }

        Rectangle {
            objectName: "home-bottom-bar"
            visible: !shell.wide
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            color: RadarTheme.surface

            Rectangle {
                width: parent.width
                height: 1
                color: RadarTheme.line
            }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 4
                spacing: 0

                Repeater {
                    id: barTabs
                    model: shell.wide ? [] : shell.destinations
                    delegate: Destination {
                        Layout.fillWidth: true
                        row: barTabs
                    }
                }
            }
        }
    }
}
