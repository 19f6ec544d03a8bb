import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar
import Zavrik.Kit

// The five tabs around the current branch: a side rail on wide layouts, a bottom bar on
// narrow ones; Needs action carries the badge. Each branch keeps its page while another
// tab is shown.
FocusScope {
    id: shell

    required property var pane
    required property bool wide
    // Handed to the feed pages for their sheets.
    property Item sheetHost: null

    readonly property var destinations: [
        { "key": "needs-action", "label": "Needs action", "icon": "inbox", "selectedIcon": "inbox-filled" },
        { "key": "watching", "label": "Watching", "icon": "eye", "selectedIcon": "eye" },
        { "key": "resolved", "label": "Resolved", "icon": "check-circle", "selectedIcon": "check-circle" },
        { "key": "digest", "label": "Digest", "icon": "summary", "selectedIcon": "summary" },
        { "key": "settings", "label": "Settings", "icon": "settings", "selectedIcon": "settings" }
    ]

    // The page of the current branch, or null: what F5 refreshes.
    readonly property var currentPage: shell.pane.currentBranch === 3 ? digestLoader.item
                                     : shell.pane.currentBranch === 4 ? settingsLoader.item : currentFeed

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
        // The branch's page takes the scope's focus as it shows; the keys stay on the tab
        // chosen, so the arrows and Tab go on from it.
        onClicked: {
            const reason = visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason;
            const keep = activeFocus;
            shell.pane.goBranch(index);
            if (keep)
                Qt.callLater(() => destination.forceActiveFocus(reason));
        }
        Keys.onUpPressed: event => { if (shell.wide) _focusTab(-1); else event.accepted = false; }
        Keys.onDownPressed: event => { if (shell.wide) _focusTab(1); else event.accepted = false; }
        Keys.onLeftPressed: event => { if (!shell.wide) _focusTab(-1); else event.accepted = false; }
        Keys.onRightPressed: event => { if (!shell.wide) _focusTab(1); else event.accepted = false; }

        implicitWidth: shell.wide ? 96 : 72
        implicitHeight: 60

        background: Rectangle {
            radius: 14
            color: destination.checked ? Qt.rgba(RadarTheme.primary.r, RadarTheme.primary.g, RadarTheme.primary.b, 0.14)
                                       : "transparent"
        }
        FocusMark {
            shape: destination.background
            radius: 14
        }

        contentItem: Item {
            RadarIcon {
                id: tabIcon
                objectName: "tab-icon-" + destination.modelData.key
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 22
                height: 22
                name: destination.checked ? destination.modelData.selectedIcon : destination.modelData.icon
                color: destination.checked ? RadarTheme.primary : RadarTheme.foreground
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: tabIcon.bottom
                anchors.topMargin: 4
                text: destination.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: destination.checked ? Font.Bold : Font.Medium
                color: destination.checked ? RadarTheme.primary : RadarTheme.foreground
            }
            // On the icon, selected or not.
            Rectangle {
                objectName: destination.index === 0 ? "needs-action-badge" : ""
                visible: destination.index === 0 && shell.pane.badge.length > 0
                x: tabIcon.x + tabIcon.width - 8
                y: tabIcon.y - 6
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

    // Placed by plain bindings rather than a grid that switches its flow: the pane may go
    // narrow and back before a layout pass, and each part's place must follow at once.
    Item {
        id: frame
        anchors.fill: parent

        // Positioners, not layouts, hold the tabs: the tabs are made afresh on every switch
        // between rail and bar, and a layout resized in the same step could still reach the
        // ones just destroyed.
        Column {
            id: rail
            objectName: "home-rail"
            visible: shell.wide
            width: 104
            height: frame.height
            spacing: 4

            Repeater {
                id: railTabs
                model: shell.wide ? shell.destinations : []
                delegate: Destination {
                    x: (rail.width - width) / 2
                    row: railTabs
                }
            }
        }

        Rectangle {
            visible: shell.wide
            x: rail.width
            width: 1
            height: frame.height
            color: RadarTheme.line
        }

        StackLayout {
            id: branches
            x: shell.wide ? rail.width + 1 : 0
            width: frame.width - x
            height: frame.height - (shell.wide ? 0 : bottomBar.height)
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
                        pane: shell.pane
                        listIndex: index
                        page: shell.pane.feedPage(index)
                        wide: shell.wide
                        sheetHost: shell.sheetHost
                        onOpenItem: ulid => shell.pane.openItem(ulid)
                    }
                }
            }
            Loader {
                id: digestLoader
                objectName: "digest-page"
                // Made when its tab is shown and gone when another is: the period's digest
                // loads again on the next visit.
                active: shell.pane.currentBranch === 3
                focus: active
                sourceComponent: DigestScreen {
                    focus: true
                    pane: shell.pane
                }
            }
            Loader {
                id: settingsLoader
                objectName: "settings-page"
                active: shell.pane.currentBranch === 4
                focus: active
                sourceComponent: SettingsScreen {
                    focus: true
                    pane: shell.pane
                    sheetHost: shell.sheetHost
                }
            }
        }

        Rectangle {
            id: bottomBar
            objectName: "home-bottom-bar"
            visible: !shell.wide
            y: frame.height - height
            width: frame.width
            height: 68
            color: RadarTheme.surface

            Rectangle {
                width: parent.width
                height: 1
                color: RadarTheme.line
            }
            Row {
                id: barRow
                anchors.fill: parent
                anchors.margins: 4
                spacing: 0

                Repeater {
                    id: barTabs
                    model: shell.wide ? [] : shell.destinations
                    delegate: Destination {
                        // The tabs share the bar evenly.
                        width: barRow.width / shell.destinations.length
                        row: barTabs
                    }
                }
            }
        }
    }
}
