import QtQuick
import QtQuick.Controls
import Zavrik.Kit

// A flat button with an icon of the kit's set and a tooltip; Enter and Space press it.
ToolButton {
    id: button
    property string iconName: ""
    property string tip: ""
    property color tone: NotesLook.foreground
    focusPolicy: Qt.StrongFocus
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: tip.length > 0 && hovered
    ToolTip.delay: 500
    contentItem: Item {
        implicitWidth: 20
        implicitHeight: 20
        KitIcon {
            anchors.centerIn: parent
            name: button.iconName
            color: button.enabled ? button.tone : NotesLook.muted
        }
    }
}
