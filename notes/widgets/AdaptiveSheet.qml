import QtQuick
import Zavrik.Kit

// A sheet inside the notes pane (never a window popup): from the bottom on narrow panes;
// on wide ones a dialog at most 520 wide and 0.85 of the pane high, 20 from the top.
// Escape or a tap outside closes it with no answer (`dismissed`).
FocusScope {
    id: sheet
    property bool wide: false
    property bool opened: false
    default property alias content: body.data
    signal dismissed()

    anchors.fill: parent
    visible: opened
    z: 100

    // The control that takes the focus as the sheet opens (a question's safe choice); else
    // its first control, not the one it was left on last time.
    property Item openFocus: null

    // As Tab gives it, so the control shows its focus mark.
    function open() {
        opened = true;
        if (openFocus)
            openFocus.forceActiveFocus(Qt.TabFocusReason);
        else if (!trap.focusFirst())
            forceActiveFocus(Qt.TabFocusReason);
    }
    // Closes after an answer was given (no `dismissed`).
    function finish() {
        opened = false;
    }
    function dismiss() {
        if (!opened)
            return;
        opened = false;
        dismissed();
    }

    Keys.onEscapePressed: dismiss()
    // While open, Tab and Shift+Tab cycle inside it and Escape closes it from any control.
    FocusTrap {
        id: trap
        active: sheet.opened
        onEscapePressed: sheet.dismiss()
    }

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.dismiss()
        }
    }
    Rectangle {
        id: card
        objectName: "sheet-card"
        width: sheet.wide ? Math.min(520, sheet.width - 32) : sheet.width
        height: Math.min(body.childrenRect.height + 48, sheet.height * 0.85)
        x: (sheet.width - width) / 2
        y: sheet.wide ? 20 : sheet.height - height
        radius: 16
        color: NotesLook.surface
        clip: true
        MouseArea {
            anchors.fill: parent
        }
        // Room inside the clipped area for the focus mark of a control at its edge.
        Flickable {
            anchors.fill: parent
            anchors.margins: 20
            contentHeight: body.childrenRect.height + 8
            clip: true
            FocusScope {
                id: body
                x: 4
                y: 4
                width: parent.width - 8
                focus: true
            }
        }
    }
}
