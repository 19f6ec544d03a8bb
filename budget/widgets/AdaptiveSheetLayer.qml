import QtQuick
import QtQuick.Controls
import Zavrik.Budget
import Zavrik.Kit

// Draws the pane's open sheets inside the pane: on narrow panes a modal bottom sheet (up
// to the full height), on wide ones a dialog at most 520 wide and 85 % high whose
// content scrolls below 20 px of space. A tap outside or Esc answers none.
FocusScope {
    id: sheetLayer

    required property SheetHost host
    required property BudgetTheme theme
    readonly property bool wide: BudgetKit.isWide(width)
    // A page opened from a sheet lies above: the sheets keep still and leave it the keys.
    property bool covered: false

    visible: host.count > 0
    focus: host.count > 0 && !covered

    Repeater {
        model: sheetLayer.host.stack
        delegate: FocusScope {
            id: holder
            required property var request
            required property int index
            readonly property bool isTop: index === sheetLayer.host.count - 1

            anchors.fill: parent
            focus: isTop
            enabled: isTop

            // The open sheet holds the keys on a control, with the focus mark: the control it
            // puts them on itself, else its first one.
            readonly property Item keysAt: Window.activeFocusItem
            property bool keysMarked: false
            onKeysAtChanged: keys.restart()
            Timer {
                id: keys
                interval: 0
                onTriggered: {
                    if (!holder.isTop || sheetLayer.covered || !loader.item || !loader.activeFocus)
                        return;
                    BudgetKit.keepKeys(loader, !holder.keysMarked);
                    holder.keysMarked = true;
                }
            }

            // Tab and Shift+Tab cycle inside the top sheet; Escape closes it from any control.
            FocusTrap {
                active: holder.isTop && !sheetLayer.covered
                onEscapePressed: holder.request.dismiss()
            }

            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.36)
                MouseArea {
                    anchors.fill: parent
                    onClicked: holder.request.dismiss()
                }
            }
            Rectangle {
                id: frame
                objectName: sheetLayer.wide ? "adaptive-dialog" : "adaptive-sheet"
                readonly property real topSpace: sheetLayer.wide ? 20 : 12
                readonly property real wanted: (loader.item ? loader.item.implicitHeight : 0) + topSpace + 16
                // A sheet may ask for less of the height (`sheetHeightFraction`).
                readonly property real fraction: loader.item && loader.item.sheetHeightFraction !== undefined
                                                 ? loader.item.sheetHeightFraction : 1
                // A sheet may ask for another dialog width (`sheetWidth`), and to fill its
                // height and scroll itself (`sheetFills`).
                readonly property real dialogWidth: loader.item && loader.item.sheetWidth !== undefined
                                                    ? loader.item.sheetWidth : 520
                readonly property bool fills: loader.item && loader.item.sheetFills === true
                width: sheetLayer.wide ? Math.min(dialogWidth, sheetLayer.width - 48) : sheetLayer.width
                height: fills ? (sheetLayer.wide ? sheetLayer.height * Math.min(0.85, fraction)
                                                 : sheetLayer.height * fraction - 24)
                              : sheetLayer.wide ? Math.min(sheetLayer.height * Math.min(0.85, fraction), wanted)
                                                : Math.min(sheetLayer.height * fraction - 24, wanted)
                x: (sheetLayer.width - width) / 2
                y: sheetLayer.wide ? (sheetLayer.height - height) / 2 : sheetLayer.height - height
                radius: 24
                color: sheetLayer.theme.background
                clip: true
                antialiasing: true
                // Clicks on the sheet itself do not reach the scrim.
                MouseArea {
                    anchors.fill: parent
                }

                // The narrow sheet's square bottom corners.
                Rectangle {
                    visible: !sheetLayer.wide
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: parent.radius
                    color: parent.color
                }
                Flickable {
                    id: flick
                    anchors.fill: parent
                    anchors.topMargin: frame.topSpace
                    contentWidth: width
                    contentHeight: frame.fills ? height : loader.item ? loader.item.implicitHeight + 16 : 0
                    interactive: !frame.fills
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.vertical: ScrollBar {}
                    // Below the clipped top by the room a focus mark takes.
                    Loader {
                        id: loader
                        y: 4
                        width: flick.width
                        height: frame.fills ? flick.height - 8 : undefined
                        focus: true
                        sourceComponent: holder.request.builder
                        onLoaded: {
                            if (item.sheet !== undefined)
                                item.sheet = holder.request;
                            item.focus = true;
                        }
                    }
                }
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: sheetLayer.host.count > 0 && !sheetLayer.covered
        onActivated: sheetLayer.host.dismissTop()
    }
}
