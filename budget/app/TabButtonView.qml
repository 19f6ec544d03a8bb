import QtQuick
import QtQuick.Controls
import Zavrik.Budget
import Zavrik.Kit

// One tab of the bar or the rail: its icon over its label, marked when selected.
AbstractButton {
    id: tabButton

    property string label
    property string iconName
    property string selectedIconName: iconName
    property bool selected: false
    required property BudgetTheme theme

    signal activated

    implicitWidth: 72
    implicitHeight: 56
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    // The tab's page takes the scope's focus as it shows; the keys stay on the tab chosen, so
    // the arrows and Tab go on from it.
    onClicked: {
        const reason = visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason;
        const keep = activeFocus;
        activated();
        if (keep)
            Qt.callLater(() => tabButton.forceActiveFocus(reason));
    }

    contentItem: Column {
        spacing: 2
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 52
            height: 28
            radius: 14
            color: tabButton.selected ? Qt.rgba(tabButton.theme.primary.r, tabButton.theme.primary.g, tabButton.theme.primary.b, 0.16) : "transparent"
            BudgetIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: tabButton.selected ? tabButton.selectedIconName : tabButton.iconName
                color: tabButton.selected ? tabButton.theme.primary : tabButton.theme.foreground
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tabButton.label
            font.pixelSize: 12
            font.weight: tabButton.selected ? Font.DemiBold : Font.Normal
            color: tabButton.selected ? tabButton.theme.primary : tabButton.theme.foreground
        }
    }
    background: Item {
        FocusMark {
            control: tabButton
            radius: 12
            outset: 0
        }
    }
}
