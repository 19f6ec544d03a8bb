import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// The number pad: four rows of three keys. A long press on "<" sends "clear". With the
// pad focused, typed digits, "." (or ",") and Backspace act as its keys.
GridLayout {
    id: pad

    required property BudgetTheme theme

    signal key(string key)
    signal done

    columns: 3
    rowSpacing: 8
    columnSpacing: 8
    focus: true

    Keys.onPressed: event => event.accepted = pad.type(event)

    // Sends the pad key that a typed key stands for ("," is the point); false for none.
    function type(event) {
        const t = event.text;
        const k = t.length === 1 && t >= "0" && t <= "9" ? t : t === "." || t === "," ? "." : event.key === Qt.Key_Backspace ? "<" : "";
        if (k.length > 0)
            pad.key(k);
        return k.length > 0;
    }

    // A key typed anywhere on a narrow form without an amount field: digits, the point and
    // Backspace as the pad's keys, Enter as done while the pad is open. Keys typed into a
    // text field are that field's.
    function takeFormKey(event, open) {
        const item = pad.Window.window ? pad.Window.window.activeFocusItem : null;
        if (item && item.cursorPosition !== undefined && item.readOnly === false)
            return false;
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return pad.type(event);
        if (open)
            pad.done();
        return open;
    }

    Repeater {
        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", "<"]
        delegate: AbstractButton {
            id: keyButton
            required property string modelData
            objectName: "key-" + modelData
            Layout.fillWidth: true
            Layout.preferredHeight: 46
            focusPolicy: Qt.StrongFocus
            Accessible.name: modelData === "<" ? "Delete" : modelData
            onClicked: pad.key(modelData)
            onPressAndHold: {
                if (modelData === "<")
                    pad.key("clear");
            }
            background: Rectangle {
                radius: 12
                color: keyButton.down ? Qt.rgba(pad.theme.muted.r, pad.theme.muted.g, pad.theme.muted.b, 0.2) : pad.theme.surface
                FocusMark {
                    control: keyButton
                    radius: 12
                }
            }
            contentItem: Item {
                Text {
                    anchors.centerIn: parent
                    visible: keyButton.modelData !== "<"
                    text: keyButton.modelData
                    font.pixelSize: 24
                    font.weight: Font.Medium
                    color: pad.theme.foreground
                }
                BudgetIcon {
                    anchors.centerIn: parent
                    visible: keyButton.modelData === "<"
                    width: 24
                    height: 24
                    name: "delete-left"
                    color: pad.theme.foreground
                }
            }
        }
    }
}
