import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// A borderless field for a grouped card, with an optional control after it and, under
// it, the error (in the expense colour) or else the note.
ColumnLayout {
    id: row

    required property BudgetTheme theme
    property alias text: field.text
    property alias field: field
    property string hint
    property string error
    property string note
    property bool obscure: false
    property Component trailing: null

    signal submitted

    Layout.fillWidth: true
    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 8
        TextField {
            id: field
            Layout.fillWidth: true
            placeholderText: row.hint
            echoMode: row.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            selectByMouse: true
            color: row.theme.foreground
            placeholderTextColor: row.theme.muted
            background: Item {
                implicitHeight: 48
            }
            onAccepted: row.submitted()
        }
        Loader {
            active: row.trailing !== null
            visible: active
            sourceComponent: row.trailing
        }
    }
    Text {
        objectName: "field-error"
        visible: row.error.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.bottomMargin: 6
        text: row.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: row.theme.expense
    }
    Text {
        objectName: "field-note"
        visible: row.error.length === 0 && row.note.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.bottomMargin: 6
        text: row.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: row.theme.muted
    }
}
