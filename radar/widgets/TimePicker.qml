import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// A 24-hour time of day from two wheels; answers "HH:mm", or "" when cancelled (also by
// Escape or a press outside).
Popup {
    id: picker

    property Item host: null
    property var _callback: null

    objectName: "time-picker"
    parent: host ? host : Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function ask(hour, minute, callback) {
        if (_callback)
            _answer("");
        hours.currentIndex = Math.max(0, Math.min(23, hour));
        minutes.currentIndex = Math.max(0, Math.min(59, minute));
        _callback = callback;
        open();
        hours.forceActiveFocus();
    }

    function _pad(value) {
        return value < 10 ? "0" + value : "" + value;
    }

    function _answer(time) {
        const callback = _callback;
        _callback = null;
        if (callback)
            callback(time);
    }

    function accept() {
        const time = _pad(hours.currentIndex) + ":" + _pad(minutes.currentIndex);
        const callback = _callback;
        _callback = null;
        close();
        if (callback)
            callback(time);
    }

    onClosed: _answer("")

    background: Rectangle {
        color: RadarTheme.surface
        radius: 18
        border.width: 1
        border.color: RadarTheme.line
    }

    component Wheel: Tumbler {
        id: wheel
        visibleItemCount: 5
        focusPolicy: Qt.StrongFocus
        implicitWidth: 64
        implicitHeight: 180
        Keys.onReturnPressed: picker.accept()
        Keys.onEnterPressed: picker.accept()
        delegate: Component {
            Text {
                required property int index
                required property int modelData
                text: picker._pad(modelData)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 20
                font.weight: Tumbler.tumbler.currentIndex === index ? Font.Bold : Font.Normal
                color: RadarTheme.foreground
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
            }
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: 10
            border.width: wheel.activeFocus ? 2 : 0
            border.color: RadarTheme.primary
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            Wheel {
                id: hours
                objectName: "time-picker-hours"
                model: 24
            }
            Text {
                text: ":"
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.bold: true
                color: RadarTheme.foreground
            }
            Wheel {
                id: minutes
                objectName: "time-picker-minutes"
                model: 60
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            RadarButton {
                objectName: "time-picker-cancel"
                filled: false
                text: "Cancel"
                onClicked: picker.close()
            }
            RadarButton {
                objectName: "time-picker-ok"
                text: "OK"
                onClicked: picker.accept()
            }
        }
    }
}
