import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub
import Zavrik.Kit

// A time of day on the 24-hour clock that answers a TimeRequest: hours and minutes on two
// wheels on a panel over the view it is declared in, opened at the request's time. Up and
// Down or the mouse wheel turn a wheel, Left and Right move between them, Enter takes the
// time, Escape or a click beside the panel cancels. Open it with `ask(request)`.
// An item over its view rather than a popup: a popup above a modal sheet never gets the
// mouse wheel, which the sheet's modality keeps for itself.
FocusScope {
    id: picker

    property TimeRequest request: null
    property Item _returnFocus: null

    function ask(next) {
        request = next;
        _returnFocus = picker.Window.activeFocusItem;
        visible = true;
        hours.currentIndex = next.initialHour;
        minutes.currentIndex = next.initialMinute;
        hours.positionViewAtIndex(hours.currentIndex, Tumbler.Center);
        minutes.positionViewAtIndex(minutes.currentIndex, Tumbler.Center);
        hours.forceActiveFocus();
    }

    function accept() {
        if (request)
            request.pick(hours.currentIndex, minutes.currentIndex);
        close();
    }

    function close() {
        if (!visible)
            return;
        visible = false;
        if (request && !request.done)
            request.cancel();
        request = null;
        if (_returnFocus)
            _returnFocus.forceActiveFocus();
        _returnFocus = null;
    }

    function twoDigits(n) {
        return n < 10 ? "0" + n : "" + n;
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

    component Wheel: Tumbler {
        id: wheel
        implicitWidth: 64
        implicitHeight: 180
        visibleItemCount: 5
        activeFocusOnTab: true
        Keys.onReturnPressed: picker.accept()
        Keys.onEnterPressed: picker.accept()

        delegate: Component {
            Text {
                required property int index
                required property var modelData
                text: picker.twoDigits(modelData)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: PageKit.font(HubTheme.fontFamilies, 20, index === wheel.currentIndex ? Font.DemiBold : Font.Normal)
                color: index === wheel.currentIndex ? HubTheme.foreground : HubTheme.mutedForeground
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
            }
        }

        // One notch of the mouse wheel turns the wheel by one step; drags stay the wheel's.
        MouseArea {
            property real pending: 0
            // Above the wheel's own view, which takes wheel events without turning.
            z: 1
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: event => {
                pending += event.angleDelta.y;
                const steps = Math.trunc(pending / 120);
                if (steps === 0)
                    return;
                pending -= steps * 120;
                wheel.currentIndex = ((wheel.currentIndex - steps) % wheel.count + wheel.count) % wheel.count;
            }
        }

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: HubTheme.controlRadius
            border.width: wheel.activeFocus ? 2 : 0
            border.color: HubTheme.ring
        }
    }

    Rectangle {
        id: panel
        objectName: "timePicker.panel"
        anchors.centerIn: parent
        width: body.implicitWidth + 32
        height: body.implicitHeight + 32
        radius: HubTheme.dialogRadius
        color: HubTheme.dialogBackground
        border.width: 1
        border.color: HubTheme.border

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
                font: PageKit.font(HubTheme.fontFamilies, 20, Font.DemiBold)
                color: HubTheme.foreground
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
            Layout.fillWidth: true

            Item {
                Layout.fillWidth: true
            }
            TextButton {
                objectName: "timePicker.cancel"
                text: "Cancel"
                onClicked: picker.close()
            }
            FilledButton {
                objectName: "timePicker.ok"
                text: "OK"
                onClicked: picker.accept()
            }
        }
    }
    }
}
