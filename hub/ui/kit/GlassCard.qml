import QtQuick
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// A rounded card whose child fills the area inside the padding (20 on every side unless
// given). With a `tapAction` the whole card ripples and calls it on tap; without one it
// ignores taps.
Item {
    id: card

    default property alias content: body.data
    property real padding: 20
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    // A function called on tap, or null.
    property var tapAction: null
    // Overrides the fill when set.
    property var color: null
    property bool strong: false

    readonly property bool tappable: typeof tapAction === "function"
    readonly property color fill: color ? color : (strong ? HubTheme.glassStrong : HubTheme.card)
    readonly property Item child: body.children.length > 0 ? body.children[0] : null

    implicitWidth: (child ? child.implicitWidth : 0) + leftPadding + rightPadding
    implicitHeight: (child ? child.implicitHeight : 0) + topPadding + bottomPadding
    Accessible.role: tappable ? Accessible.Button : Accessible.Pane

    // Black at 6 %, 8 below, glowing 24 out of the card's shape shrunk by 12: a nine-patch
    // drawn once and stretched.
    BorderImage {
        readonly property real glow: 24
        readonly property real corner: Math.max(0, HubTheme.radius - 12)
        readonly property int edge: KitImages.shadowBorder(corner, glow)
        x: 12 - glow
        y: 12 + 8 - glow
        width: Math.max(0, card.width - 24) + 2 * glow
        height: Math.max(0, card.height - 24) + 2 * glow
        visible: card.width - 24 >= 2 * (edge - glow) && card.height - 24 >= 2 * (edge - glow)
        source: KitImages.shadow(corner, glow, Qt.rgba(0, 0, 0, 1))
        border { left: edge; right: edge; top: edge; bottom: edge }
        opacity: 0.06
    }

    Rectangle {
        objectName: card.objectName.length > 0 ? card.objectName + ".fill" : ""
        anchors.fill: parent
        radius: HubTheme.radius
        color: card.fill
        border.width: 1
        border.color: HubTheme.border
    }

    Ripple {
        objectName: card.objectName.length > 0 ? card.objectName + ".ripple" : ""
        anchors.fill: parent
        visible: card.tappable
        clipRadius: HubTheme.radius
        pressed: tapArea.pressed
        anchor: tapArea
        active: card.tappable && (tapArea.pressed || tapArea.containsMouse)
        color: Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.08)
    }

    // A tappable card that takes keyboard focus shows it.
    FocusMark {
        control: card.tappable ? card : null
        radius: HubTheme.radius
        outset: 0
    }

    MouseArea {
        id: tapArea
        objectName: card.objectName.length > 0 ? card.objectName + ".tap" : ""
        anchors.fill: parent
        enabled: card.tappable
        hoverEnabled: card.tappable
        cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapAction()
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: card.leftPadding
        anchors.rightMargin: card.rightPadding
        anchors.topMargin: card.topPadding
        anchors.bottomMargin: card.bottomPadding

        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.fill = body;
        }
    }
}
