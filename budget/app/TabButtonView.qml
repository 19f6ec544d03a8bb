import QtQuick
import QtQuick.Controls
import Zavrik.Budget

// One tab of the bar or the rail: its icon over its label, marked when selected.
AbstractButton {
    id: control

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
    onClicked: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()

    contentItem: Column {
        spacing: 2
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 52
            height: 28
            radius: 14
            color: control.selected ? Qt.rgba(control.theme.primary.r, control.theme.primary.g, control.theme.primary.b, 0.16) : "transparent"
            BudgetIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: control.selected ? control.selectedIconName : control.iconName
                color: control.selected ? control.theme.primary : control.theme.foreground
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: control.label
            font.pixelSize: 12
            font.weight: control.selected ? Font.DemiBold : Font.Normal
            color: control.selected ? control.theme.primary : control.theme.foreground
        }
    }
    background: Rectangle {
        color: control.visualFocus ? Qt.rgba(control.theme.primary.r, control.theme.primary.g, control.theme.primary.b, 0.10) : "transparent"
        radius: 12
    }
}
