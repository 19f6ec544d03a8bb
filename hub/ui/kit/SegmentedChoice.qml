import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// A row of joined segments of which one is chosen. `options` holds objects
// {key, label, value, icon (optional)}; each segment's key is the control's key, a dot and
// the option's key. Choosing one emits `chosen` with its value; the owner moves `current`.
// Left and Right move between segments, Space or Enter chooses the focused one.
Row {
    id: root

    property var options: []
    property var current
    // A check mark before the chosen segment's label.
    property bool showCheck: false
    // Tab reaches only the chosen segment; Left and Right still walk them all.
    property bool tabStopOnCurrent: false

    signal chosen(var value)

    spacing: 0

    Repeater {
        id: segments
        model: root.options

        delegate: T.AbstractButton {
            id: segment

            required property var modelData
            required property int index
            readonly property bool selected: root.current === modelData.value
            readonly property bool first: index === 0
            readonly property bool last: index === root.options.length - 1

            objectName: root.objectName.length > 0 ? root.objectName + "." + modelData.key : ""
            text: modelData.label
            checkable: false
            checked: selected
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: !root.tabStopOnCurrent || selected
            hoverEnabled: true
            implicitWidth: content.implicitWidth + 32
            implicitHeight: 36
            Accessible.role: Accessible.RadioButton
            Accessible.name: text
            Accessible.checked: selected

            onClicked: root.chosen(modelData.value)
            Keys.onSpacePressed: root.chosen(modelData.value)
            Keys.onReturnPressed: root.chosen(modelData.value)
            Keys.onEnterPressed: root.chosen(modelData.value)
            Keys.onLeftPressed: {
                if (!first)
                    segments.itemAt(index - 1).forceActiveFocus(Qt.TabFocusReason);
            }
            Keys.onRightPressed: {
                if (!last)
                    segments.itemAt(index + 1).forceActiveFocus(Qt.TabFocusReason);
            }

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            FocusMark {
                outset: 0
                radius: segment.first || segment.last ? height / 2 : 0
            }

            // Only the row's outer ends are round. Each segment's shape runs past its inner
            // edges and is clipped there; the line between two segments is the right one's.
            background: Item {
                clip: true

                Rectangle {
                    readonly property real leftOver: segment.last && !segment.first ? height / 2 : 0
                    readonly property real rightOver: segment.last ? 0 : (segment.first ? height / 2 : 1)
                    x: -leftOver
                    width: parent.width + leftOver + rightOver
                    height: parent.height
                    radius: segment.first || segment.last ? height / 2 : 0
                    color: segment.selected ? HubTheme.accent : "transparent"
                    border.width: 1
                    border.color: HubTheme.line
                }
                Rectangle {
                    visible: !segment.first
                    width: 1
                    height: parent.height
                    color: HubTheme.line
                }
                Ripple {
                    anchors.fill: parent
                    clipRadius: 0
                    pressed: segment.pressed
                    anchor: segment
                    active: segment.down || segment.hovered
                    color: Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.08)
                }
            }

            contentItem: Item {
                implicitWidth: content.implicitWidth
                implicitHeight: content.implicitHeight

                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 8

                    HubIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.showCheck && segment.selected
                        name: "check-circle"
                        size: 18
                        color: HubTheme.accentForeground
                    }
                    HubIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: (segment.modelData.icon || "").length > 0
                        name: segment.modelData.icon || "apps"
                        size: 18
                        color: segment.selected ? HubTheme.accentForeground : HubTheme.foreground
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.text
                        textFormat: Text.PlainText
                        font: PageKit.asTyped(HubTheme.buttonFont)
                        color: segment.selected ? HubTheme.accentForeground : HubTheme.foreground
                    }
                }
            }
        }
    }
}
