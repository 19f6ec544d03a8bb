import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar
import Zavrik.Kit

// "Snooze for" with its three choices; closing it any other way answers none.
Popup {
    id: sheet

    property var _callback: null

    // The item it sits on, normally the Radar pane; the window's overlay without one.
    property Item host: null

    objectName: "snooze-sheet"
    parent: host ? host : Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function ask(callback) {
        if (_callback)
            _answer(null);
        _callback = callback;
        open();
    }

    function _answer(choice) {
        const callback = _callback;
        _callback = null;
        if (callback)
            callback(choice);
    }

    onClosed: _answer(null)
    // The first choice takes the keys with its focus mark shown, as Tab would give them.
    onOpened: choices.itemAt(0).forceActiveFocus(Qt.TabFocusReason)

    background: Rectangle {
        color: RadarTheme.surface
        radius: 18
    }

    contentItem: ColumnLayout {
        spacing: 0

        // While open, Tab and Shift+Tab stay inside and Escape (the popup's own) closes it.
        FocusTrap {
            active: sheet.opened
        }

        Text {
            Layout.margins: 20
            text: "Snooze for"
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.bold: true
            color: RadarTheme.foreground
        }

        Repeater {
            id: choices
            model: [{ "label": "24 hours", "hours": 24 }, { "label": "3 days", "hours": 72 },
                { "label": "1 week", "hours": 168 }]

            delegate: ItemDelegate {
                id: choice

                required property var modelData

                required property int index

                objectName: "snooze-" + modelData.hours
                Layout.fillWidth: true
                leftPadding: 20
                text: modelData.label
                // Tab goes through the choices; the first has the keys at the start.
                focusPolicy: Qt.StrongFocus
                contentItem: Row {
                    spacing: 12

                    RadarIcon {
                        objectName: "snooze-icon-" + choice.modelData.hours
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        name: "timer"
                        color: RadarTheme.foreground
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: choice.text
                        textFormat: Text.PlainText
                        font: choice.font
                        color: RadarTheme.foreground
                    }
                }
                onClicked: {
                    const choice = { "label": modelData.label, "hours": modelData.hours };
                    const callback = sheet._callback;
                    sheet._callback = null;
                    sheet.close();
                    if (callback)
                        callback(choice);
                }
            }
        }

        Item {
            Layout.preferredHeight: 12
        }
    }
}
