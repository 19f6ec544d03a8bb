import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The five tabs, each with its own page stack: a bottom bar on narrow windows (with the
// round add button on Home and Ledger) and a rail on wide ones (with its add and gear
// buttons). Selecting the current tab again returns it to its first page.
FocusScope {
    id: shell

    required property BudgetAppModel app
    required property BudgetTheme theme
    required property bool wide
    // The app's frame, whose pageFor(pattern) gives a route's screen.
    required property Item frame

    readonly property var tabs: [
        { "label": "Home", "key": "dashboard", "icon": "house", "selectedIcon": "house-filled" },
        { "label": "Ledger", "key": "transactions", "icon": "list", "selectedIcon": "list" },
        { "label": "Shared", "key": "shared", "icon": "people", "selectedIcon": "people-filled" },
        { "label": "Reports", "key": "reports", "icon": "pie-chart", "selectedIcon": "pie-chart-filled" },
        { "label": "Folios", "key": "accounts", "icon": "credit-card", "selectedIcon": "credit-card-filled" }
    ]

    // ---- Wide: the rail ----
    Rectangle {
        id: rail
        objectName: "nav-rail"
        visible: shell.wide
        width: shell.wide ? 96 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: shell.theme.background

        ColumnLayout {
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6

            ToolButton {
                objectName: "nav-add"
                Layout.alignment: Qt.AlignHCenter
                contentItem: BudgetIcon {
                    implicitWidth: 22
                    implicitHeight: 22
                    name: "add"
                    color: shell.theme.primary
                }
                ToolTip.visible: hovered
                ToolTip.text: "New transaction"
                Accessible.name: "New transaction"
                onClicked: shell.app.push("/tx")
            }
            Repeater {
                model: shell.tabs
                delegate: TabButtonView {
                    required property var modelData
                    required property int index
                    objectName: "nav-tab-" + modelData.key
                    label: modelData.label
                    iconName: modelData.icon
                    selectedIconName: modelData.selectedIcon
                    selected: shell.app.currentTab === index
                    theme: shell.theme
                    onActivated: shell.app.selectTab(index)
                }
            }
        }

        ToolButton {
            objectName: "nav-settings"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            ToolTip.visible: hovered
            ToolTip.text: "Settings"
            Accessible.name: "Settings"
            onClicked: shell.app.push("/settings")
            contentItem: BudgetIcon {
                implicitWidth: 22
                implicitHeight: 22
                name: "settings"
                color: shell.theme.foreground
            }
        }
    }
    Rectangle {
        id: railDivider
        visible: shell.wide
        anchors.left: rail.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: shell.wide ? 1 : 0
        color: shell.theme.divider
    }

    // ---- The tabs' stacks ----
    Item {
        id: content
        anchors.left: railDivider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Repeater {
            model: shell.tabs.length
            delegate: FocusScope {
                id: tab
                required property int index
                readonly property PageStackModel stack: shell.app.tabPageStack(index)
                objectName: "tab-stack-" + shell.tabs[index].key
                anchors.fill: parent
                visible: shell.app.currentTab === index
                focus: visible

                Repeater {
                    id: pages
                    model: tab.stack
                    delegate: Loader {
                        id: tabPage
                        required property var entry
                        required property int index
                        anchors.fill: parent
                        // Pages under the top one keep their state but are not drawn.
                        visible: index === pages.count - 1
                        focus: visible
                        sourceComponent: shell.frame.pageFor(entry.pattern)
                        onLoaded: {
                            if (item.entry !== undefined)
                                item.entry = tabPage.entry;
                        }
                    }
                }
            }
        }
    }

    // ---- Narrow: the add button, then the bottom bar below it (Tab goes in that order) ----
    RoundButton {
        objectName: "fab-add"
        visible: !shell.wide && shell.app.showsAddButton(shell.app.currentTab)
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.margins: 16
        width: 56
        height: 56
        ToolTip.visible: hovered
        ToolTip.text: "New transaction"
        background: Rectangle {
            radius: width / 2
            color: shell.theme.primary
        }
        contentItem: BudgetIcon {
            implicitWidth: 28
            implicitHeight: 28
            name: "add"
            color: shell.theme.onPrimary
        }
        Accessible.name: "New transaction"
        onClicked: shell.app.push("/tx")
    }

    // ---- Narrow: the bottom bar ----
    Rectangle {
        id: bar
        objectName: "bottom-bar"
        visible: !shell.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64
        // See-through over the content that runs under it.
        color: Qt.rgba(shell.theme.background.r, shell.theme.background.g, shell.theme.background.b, 0.86)

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 0.5
            color: shell.theme.divider
        }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: shell.tabs
                delegate: TabButtonView {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    objectName: "bar-tab-" + modelData.key
                    label: modelData.label
                    iconName: modelData.icon
                    selectedIconName: modelData.selectedIcon
                    selected: shell.app.currentTab === index
                    theme: shell.theme
                    onActivated: shell.app.selectTab(index)
                }
            }
        }
    }
}
