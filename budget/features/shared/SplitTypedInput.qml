import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// One person's typed amount, bound to that person's field of the split controller: the
// amount filter, an optional text before and after, "next" or "done" on Return.
RowLayout {
    id: input

    required property BudgetTheme theme
    required property SplitTypedField field
    property alias inputName: amount.objectName
    property string prefix
    property string suffix
    property string hint: "0"
    property bool allowMinus: false
    property bool last: false
    property real inputWidth: 112

    // Focus or typing: the person becomes the last focused one.
    signal touched
    // Return on a row that is not the last.
    signal next

    function focusInput() {
        amount.forceActiveFocus();
    }
    function submit() {
        if (last)
            amount.focus = false;
        else
            next();
    }
    // Another mode's field: its text is shown.
    onFieldChanged: amount.text = field ? field.text : ""

    spacing: 2
    Layout.preferredWidth: inputWidth
    Layout.maximumWidth: inputWidth

    Text {
        visible: input.prefix.length > 0
        text: input.prefix
        textFormat: Text.PlainText
        color: input.enabled ? input.theme.foreground : input.theme.muted
    }
    AmountField {
        id: amount
        Layout.fillWidth: true
        allowNegative: input.allowMinus
        horizontalAlignment: TextInput.AlignRight
        placeholderText: input.hint
        EnterKey.type: input.last ? Qt.EnterKeyDone : Qt.EnterKeyNext
        Component.onCompleted: text = input.field ? input.field.text : ""
        onTextChanged: {
            if (!input.field || !activeFocus || text === input.field.text)
                return;
            input.field.text = text;
            input.touched();
        }
        onActiveFocusChanged: if (activeFocus) input.touched()
        Keys.onReturnPressed: input.submit()
        Keys.onEnterPressed: input.submit()
    }
    Text {
        visible: input.suffix.length > 0
        text: input.suffix
        textFormat: Text.PlainText
        color: input.enabled ? input.theme.foreground : input.theme.muted
    }
    // Text set by the controller (fill the rest, the sign flip) reaches the field.
    Connections {
        target: input.field
        function onChanged() {
            if (amount.text !== input.field.text) {
                amount.text = input.field.text;
                amount.cursorPosition = input.field.cursorPosition;
            }
        }
    }
}
