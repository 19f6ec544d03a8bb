import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// A time of day on the 24-hour clock in a popup that answers a TimeRequest: hours and
// minutes on two wheels, opened at the request's time. Up and Down turn the focused wheel,
// Left and Right move between them, Enter takes the time, Escape cancels. Open it with
// `ask(request)`.
T.Popup {
    id: picker

    property TimeRequest request: null

    function ask(next) {
        request = next;
        hours.currentIndex = next.initialHour;
        minutes.currentIndex = next.initialMinute;
        open();
    }

    function accept() {
        if (request)
            request.pick(hours.currentIndex, minutes.currentIndex);
        close();
    }

    function twoDigits(n) {
        return n < 10 ? "0" + n : "" + n;
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 16
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    objectName: "timePicker"

    onOpened: {
        // A wheel without its size yet may drop the index it was given.
        if (request) {
            hours.currentIndex = request.initialHour;
            minutes.currentIndex = request.initialMinute;
        }
        hours.positionViewAtIndex(hours.currentIndex, Tumbler.Center);
        minutes.positionViewAtIndex(minutes.currentIndex, Tumbler.Center);
        hours.forceActiveFocus();
    }
    onClosed: {
        if (request && !request.done)
            request.cancel();
        request = null;
    }

    background: Rectangle {
        radius: HubTheme.dialogRadius
        color: HubTheme.dialogBackground
        border.width: 1
        border.color: HubTheme.border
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

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: HubTheme.controlRadius
            border.width: wheel.activeFocus ? 2 : 0
            border.color: HubTheme.ring
        }
    }

    contentItem: ColumnLayout {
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
