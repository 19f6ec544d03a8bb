import QtQuick
import QtQuick.Controls
import Zavrik.Kit

// A circular tick; enabled only when `interactive`.
AbstractButton {
    id: check
    property bool value: false
    property bool interactive: true
    property int size: 22
    signal toggled(bool value)
    implicitWidth: size
    implicitHeight: size
    enabled: interactive
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.checked: value
    onClicked: check.toggled(!value)

    background: Rectangle {
        radius: check.size / 2
        color: check.value ? NotesLook.primary : "transparent"
        border.width: 1.6
        border.color: check.value ? NotesLook.primary
                                  : Qt.rgba(NotesLook.muted.r, NotesLook.muted.g, NotesLook.muted.b, check.enabled ? 0.7 : 0.35)
        Behavior on color { ColorAnimation { duration: 180 } }
        KitIcon {
            anchors.centerIn: parent
            name: "check"
            size: check.size * 0.7
            color: NotesLook.primaryInk
            opacity: check.value ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
    }
    FocusMark {
        shape: check.background
        radius: check.size / 2
    }
}
