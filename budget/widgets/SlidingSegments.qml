import QtQuick
import QtQuick.Controls
import Zavrik.Budget
import Zavrik.Kit

// A full-width segmented switch with a sliding thumb. `segments` is a list of
// {value, label} in display order. Choosing the selected segment again does nothing,
// unless it is the menu segment, which reopens its menu.
Rectangle {
    id: control

    required property BudgetTheme theme
    property var selected
    property var segments: []
    property bool compact: false
    property var menuValue: undefined
    property bool hasMenu: false

    signal changed(var value)
    signal menu

    function choose(value) {
        if (hasMenu && menuValue !== undefined && value === menuValue) {
            menu();
            return;
        }
        if (value !== selected)
            changed(value);
    }

    readonly property int selectedIndex: {
        for (let i = 0; i < segments.length; ++i) {
            if (segments[i].value === selected)
                return i;
        }
        return -1;
    }

    implicitHeight: compact ? 32 : 38
    radius: 10
    color: Qt.rgba(theme.muted.r, theme.muted.g, theme.muted.b, 0.14)

    Rectangle {
        id: thumb
        visible: control.selectedIndex >= 0
        y: 2
        height: parent.height - 4
        width: control.segments.length > 0 ? (control.width - 4) / control.segments.length : 0
        x: 2 + Math.max(0, control.selectedIndex) * width
        radius: 8
        color: control.theme.surface
        Behavior on x {
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
    }
    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            model: control.segments
            delegate: AbstractButton {
                id: segment
                required property var modelData
                objectName: "segment-" + modelData.label
                width: control.segments.length > 0 ? (control.width - 4) / control.segments.length : 0
                height: parent.height
                focusPolicy: Qt.StrongFocus
                Accessible.name: modelData.label
                onClicked: control.choose(modelData.value)
                contentItem: Text {
                    text: segment.modelData.label
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSizeMode: control.compact ? Text.HorizontalFit : Text.FixedSize
                    minimumPixelSize: 9
                    font.pixelSize: control.compact ? 12 : 14
                    font.weight: segment.modelData.value === control.selected ? Font.DemiBold : Font.Normal
                    color: control.theme.foreground
                    elide: Text.ElideNone
                }
                background: Item {}
                FocusMark {
                    outset: 0
                    radius: 8
                }
            }
        }
    }
}
