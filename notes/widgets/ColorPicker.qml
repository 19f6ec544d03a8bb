import QtQuick
import QtQuick.Controls
import Zavrik.Kit

// Five colour circles; the current one is ringed and ticked.
Row {
    id: picker
    property string value: "default"
    signal picked(string key)
    spacing: 12

    Repeater {
        model: ["default", "amber", "emerald", "sky", "rose"]
        delegate: AbstractButton {
            required property string modelData
            objectName: "color-" + modelData
            width: 28
            height: 28
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Colour " + modelData
            Accessible.checked: picker.value === modelData
            onClicked: picker.picked(modelData)
            Keys.onReturnPressed: picker.picked(modelData)
            background: Rectangle {
                radius: 14
                color: modelData === "default" ? Qt.rgba(NotesLook.muted.r, NotesLook.muted.g, NotesLook.muted.b, 0.35)
                                               : NotesLook.tint(modelData)
                border.width: picker.value === modelData ? 2 : 0
                border.color: NotesLook.foreground
                FocusMark {
                    control: parent.parent
                    radius: 16
                }
                KitIcon {
                    anchors.centerIn: parent
                    visible: picker.value === modelData
                    name: "check"
                    color: "white"
                }
            }
        }
    }
}
