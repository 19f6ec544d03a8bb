import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// The Focus sidebar: the state line, one item per page (Up and Down move between them,
// Enter or Space opens one), and at the bottom the blocked-sites count and the service's
// sync dot.
Item {
    id: sidebar
    objectName: "focus.sidebar"

    required property FocusFrameModel model

    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 1
        color: HubTheme.line
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 15
        anchors.topMargin: 16
        anchors.bottomMargin: 18
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.bottomMargin: 12
            Layout.minimumHeight: 18
            spacing: 8

            Rectangle {
                objectName: "focus.state.dot"
                visible: sidebar.model.focusing
                width: 8
                height: 8
                radius: 4
                color: HubTheme.primary
            }

            Text {
                objectName: "focus.state"
                Layout.fillWidth: true
                text: sidebar.model.stateText
                textFormat: Text.PlainText
                font: HubTheme.bodySmall
                color: HubTheme.mutedForeground
                elide: Text.ElideRight
            }
        }

        Repeater {
            id: items
            model: sidebar.model.pages

            delegate: T.AbstractButton {
                id: navItem

                required property var modelData
                required property int index
                readonly property bool current: sidebar.model.page === modelData.name

                objectName: "focus.nav." + modelData.name
                Layout.fillWidth: true
                implicitHeight: 40
                leftPadding: 12
                rightPadding: 12
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                onClicked: sidebar.model.setPage(modelData.name)

                function move(step) {
                    const next = items.itemAt(index + step);
                    if (next)
                        next.forceActiveFocus(Qt.TabFocusReason);
                }
                Keys.onUpPressed: move(-1)
                Keys.onDownPressed: move(1)

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                FocusMark {
                    radius: HubTheme.controlRadius
                    outset: 0
                }

                background: Rectangle {
                    radius: HubTheme.controlRadius
                    color: navItem.current ? HubTheme.accent : "transparent"

                    Ripple {
                        anchors.fill: parent
                        clipRadius: parent.radius
                        pressed: navItem.pressed
                        anchor: navItem
                        active: navItem.down || navItem.hovered
                        color: Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.06)
                    }
                }

                contentItem: RowLayout {
                    spacing: 12

                    HubIcon {
                        name: navItem.modelData.icon
                        size: 18
                        color: navItem.current ? HubTheme.accentForeground : HubTheme.mutedForeground
                    }

                    Text {
                        objectName: navItem.objectName + ".label"
                        Layout.fillWidth: true
                        text: navItem.modelData.label
                        textFormat: Text.PlainText
                        font: PageKit.font(HubTheme.fontFamilies, 14, navItem.current ? Font.DemiBold : Font.Normal)
                        color: navItem.current ? HubTheme.accentForeground : HubTheme.foreground
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        Text {
            objectName: "focus.blocked"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            visible: sidebar.model.blockedText.length > 0
            text: sidebar.model.blockedText
            textFormat: Text.PlainText
            font: HubTheme.bodySmall
            color: HubTheme.mutedForeground
            elide: Text.ElideRight
        }

        StatusDot {
            objectName: "focus.sync"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.topMargin: 6
            visible: sidebar.model.syncShown
            label: sidebar.model.syncLabel
            color: sidebar.model.syncTone === "warning" ? HubTheme.warning
                 : sidebar.model.syncTone === "primary" ? HubTheme.primary : HubTheme.success
        }
    }
}
