import QtQuick

// The one focus mark of every window: a ring round the control that holds the keyboard's
// focus, in a blue that reads on light and dark pages, with a light hairline inside that
// parts it from a filled control. Place it inside the control (`control`, its parent unless
// set); it traces the control's bounds, or those of `shape`, a child of the control such as
// its background. Lists that clip their rows set `outset: 0` so the ring stays inside.
Item {
    id: mark

    property Item control: parent
    property Item shape: null
    property real radius: 4
    // How far the ring lies outside the traced bounds.
    property real outset: 2
    property color color: "#3b82f6"
    property color halo: "#f2ffffff"
    // Keyboard focus: a control's visual focus (not a click), any other item's focus.
    readonly property bool shown: !!control && control.activeFocus
                                  && (control.visualFocus === undefined || control.visualFocus)

    objectName: "kit.focusMark"
    x: (shape ? shape.x : 0) - outset
    y: (shape ? shape.y : 0) - outset
    width: (shape ? shape.width : (parent ? parent.width : 0)) + 2 * outset
    height: (shape ? shape.height : (parent ? parent.height : 0)) + 2 * outset
    z: 100
    visible: shown
    enabled: false

    Rectangle {
        anchors.fill: parent
        radius: mark.radius + mark.outset
        color: "transparent"
        border.width: 2
        border.color: mark.color
        antialiasing: true

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: Math.max(0, parent.radius - 2)
            color: "transparent"
            border.width: 1
            border.color: mark.halo
            antialiasing: true
        }
    }
}
