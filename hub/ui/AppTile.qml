import QtQuick
import Zavrik.Hub
import Zavrik.Kit

// One app on Home: a large icon square in the app's tint that grows a little under the
// pointer, the needs-sign-in badge, the label and the glance line. The whole tile opens
// the app, as do Enter and Space once Tab has brought the focus ring to it.
Item {
    id: tile

    required property string name
    required property string label
    required property string iconName
    required property color tint
    required property bool needsSignIn
    required property string glance

    property bool hovered: false

    signal open(string app)

    objectName: "home.open." + name
    implicitWidth: 168
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: "Open " + label
    Accessible.onPressAction: tile.open(tile.name)
    activeFocusOnTab: true
    Keys.onReturnPressed: tile.open(tile.name)
    Keys.onEnterPressed: tile.open(tile.name)
    Keys.onSpacePressed: tile.open(tile.name)

    // Below the content, so the badge still gets the pointer for its tooltip.
    MouseArea {
        objectName: tile.objectName + ".tap"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: tile.hovered = true
        onExited: tile.hovered = false
        onClicked: tile.open(tile.name)
    }

    Column {
        id: column
        width: parent.width
        spacing: 0

        Item {
            id: square
            objectName: tile.objectName + ".square"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112
            scale: tile.hovered ? 1.05 : 1.0

            Behavior on scale {
                NumberAnimation { duration: 140 }
            }

            // The tint glowing 10 below the square; wider and stronger under the pointer.
            BorderImage {
                readonly property real glow: (tile.hovered ? 26 : 18) / 2
                readonly property real corner: 30
                readonly property int edge: KitImages.shadowBorder(corner, glow)
                x: -glow
                y: 10 - glow
                width: square.width + 2 * glow
                height: square.height + 2 * glow
                source: KitImages.shadow(corner, glow, Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, 1))
                border { left: edge; right: edge; top: edge; bottom: edge }
                opacity: tile.hovered ? 0.38 : 0.24
            }

            FocusMark {
                objectName: tile.objectName + ".ring"
                control: tile
                outset: 5
                radius: 30
            }

            Canvas {
                id: fill
                anchors.fill: parent

                readonly property color start: PageKit.mix(tile.tint, HubTheme.background, 0.15)

                onStartChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    const gradient = ctx.createLinearGradient(0, 0, width, height);
                    gradient.addColorStop(0, fill.start);
                    gradient.addColorStop(1, tile.tint);
                    ctx.fillStyle = gradient;
                    ctx.beginPath();
                    ctx.roundedRect(0, 0, width, height, 30, 30);
                    ctx.fill();
                }

                Connections {
                    target: tile
                    function onTintChanged() {
                        fill.requestPaint();
                    }
                }
            }

            HubIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: 52
                color: HubTheme.primaryForeground
            }

            Rectangle {
                id: badge
                objectName: tile.objectName + ".badge"
                visible: tile.needsSignIn
                x: square.width - width + 4
                y: -4
                width: 22
                height: 22
                radius: 11
                color: HubTheme.warning
                border.width: 2
                border.color: HubTheme.background

                HubIcon {
                    anchors.centerIn: parent
                    name: "priority"
                    size: 13
                    color: HubTheme.primaryForeground
                }

                HoverHandler {
                    id: badgeHover
                }

                HubToolTip {
                    text: "Needs your password again"
                    visible: badgeHover.hovered && badge.visible
                }
            }
        }

        Item {
            width: 1
            height: 14
        }

        Text {
            objectName: tile.objectName + ".label"
            width: parent.width
            text: tile.label
            textFormat: Text.PlainText
            font: PageKit.font(HubTheme.fontFamilies, 16, Font.DemiBold)
            color: HubTheme.foreground
            horizontalAlignment: Text.AlignHCenter
        }

        Item {
            width: 1
            height: 3
        }

        // A long line (an app whose data cannot be read says why) wraps rather than being
        // cut; past three lines the whole text is in the tooltip.
        Text {
            id: glanceLine
            objectName: "home.glance." + tile.name
            width: parent.width
            text: tile.glance
            textFormat: Text.PlainText
            font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
            color: HubTheme.mutedForeground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 3

            HubToolTip {
                text: tile.glance
                visible: tile.hovered && glanceLine.truncated
            }
        }
    }

}
