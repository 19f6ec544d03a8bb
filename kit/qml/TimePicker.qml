import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
// Aliased: its own Button would shadow the workspace style's.
import QtQuick.Controls.Material as M
import Zavrik.Kit

// A time of day on the 24-hour clock: hours and minutes on two wheels on a panel over the
// item it fills, opened at the asked time. Up and Down or the mouse wheel turn a wheel,
// Left and Right move between them, Enter takes the time, Escape or a click beside the
// panel cancels. `ask(request)` answers a TimeRequest; `askTime(hour, minute, callback)`
// calls back with "HH:mm", or "" when cancelled.
// An item over its view rather than a popup: a popup above a modal sheet never gets the
// mouse wheel, which the sheet's modality keeps for itself.
FocusScope {
    id: picker

    property TimeRequest request: null
    // The page's look: the host hands in its own.
    property color ink: "black"
    property color mutedInk: "gray"
    property color panelColor: "white"
    property color lineColor: "lightgray"
    property color accent: M.Material.accent
    property string fontFamily
    property real panelRadius: 18
    property real wheelRadius: 10

    property var _callback: null
    property Item _returnFocus: null

    function ask(next) {
        _open(next, next.initialHour, next.initialMinute, null);
    }

    function askTime(hour, minute, callback) {
        _open(null, Math.max(0, Math.min(23, hour)), Math.max(0, Math.min(59, minute)), callback);
    }

    function accept() {
        const time = twoDigits(hours.currentIndex) + ":" + twoDigits(minutes.currentIndex);
        if (request)
            request.pick(hours.currentIndex, minutes.currentIndex);
        const callback = _callback;
        _callback = null;
        close();
        if (callback)
            callback(time);
    }

    function close() {
        if (!visible)
            return;
        visible = false;
        _cancel();
        if (_returnFocus)
            _returnFocus.forceActiveFocus();
        _returnFocus = null;
    }

    function twoDigits(n) {
        return n < 10 ? "0" + n : "" + n;
    }

    function _open(next, hour, minute, callback) {
        // A question still open is answered none first.
        _cancel();
        request = next;
        _callback = callback;
        if (!visible)
            _returnFocus = picker.Window.activeFocusItem;
        visible = true;
        hours.currentIndex = hour;
        minutes.currentIndex = minute;
        hours.positionViewAtIndex(hours.currentIndex, Tumbler.Center);
        minutes.positionViewAtIndex(minutes.currentIndex, Tumbler.Center);
        hours.forceActiveFocus(Qt.TabFocusReason);
    }

    function _cancel() {
        if (request && !request.done)
            request.cancel();
        request = null;
        const callback = _callback;
        _callback = null;
        if (callback)
            callback("");
    }

    objectName: "timePicker"
    anchors.fill: parent
    visible: false
    z: 100

    // Escape is the picker's while it is open, not the sheet's around it.
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
    Keys.onEscapePressed: close()
    Component.onDestruction: {
        if (request && !request.done)
            request.cancel();
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.32)

        MouseArea {
            anchors.fill: parent
            onClicked: picker.close()
            onWheel: event => event.accepted = true
        }
    }

    component Wheel: TimeWheel {
        ink: picker.ink
        mutedInk: picker.mutedInk
        fontFamily: picker.fontFamily
        markRadius: picker.wheelRadius
        onAccepted: picker.accept()
    }

    // Tab stays on the panel while it is open; Escape cancels from any of its controls.
    FocusTrap {
        onEscapePressed: picker.close()
    }

    Rectangle {
        id: panel
        objectName: "timePicker.panel"
        anchors.centerIn: parent
        width: body.implicitWidth + 32
        height: body.implicitHeight + 32
        radius: picker.panelRadius
        color: picker.panelColor
        border.width: 1
        border.color: picker.lineColor

        // Clicks on the panel stay on it.
        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            id: body
            anchors.centerIn: parent
            spacing: 12

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4

                Wheel {
                    id: hours
                    objectName: "timePicker.hours"
                    model: 24
                    KeyNavigation.right: minutes
                    KeyNavigation.tab: minutes
                }

                Text {
                    text: ":"
                    textFormat: Text.PlainText
                    font.family: picker.fontFamily
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: picker.ink
                }

                Wheel {
                    id: minutes
                    objectName: "timePicker.minutes"
                    model: 60
                    KeyNavigation.left: hours
                    KeyNavigation.backtab: hours
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                Button {
                    objectName: "timePicker.cancel"
                    text: "Cancel"
                    flat: true
                    M.Material.foreground: picker.accent
                    onClicked: picker.close()
                }
                Button {
                    objectName: "timePicker.ok"
                    text: "OK"
                    highlighted: true
                    M.Material.accent: picker.accent
                    onClicked: picker.accept()
                }
            }
        }
    }
}
