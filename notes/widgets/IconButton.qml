import QtQuick
import QtQuick.Controls

// A flat button with a glyph and a tooltip; Enter and Space press it.
ToolButton {
    id: button
    property string tip: ""
    property color tone: NotesLook.foreground
    focusPolicy: Qt.StrongFocus
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: tip.length > 0 && hovered
    ToolTip.delay: 500
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    contentItem: Text {
        text: button.text
        font.pixelSize: 18
        color: button.enabled ? button.tone : NotesLook.muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
