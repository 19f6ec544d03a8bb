import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The category editor: name, kind, colour and icon; a new category without `existing`.
// Closes through `done` once written; a failed check or write keeps it open with its line.
ColumnLayout {
    id: editor

    required property BudgetAppModel app
    required property BudgetTheme theme
    property var existing: ({})
    readonly property alias model: editorModel

    signal done

    objectName: "category-editor"
    spacing: 14

    CategoryEditorModel {
        id: editorModel
        app: editor.app
        existing: editor.existing
        onDone: editor.done()
    }

    Text {
        Layout.alignment: Qt.AlignHCenter
        text: editorModel.title
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: editor.theme.foreground
    }
    EmojiAvatar {
        Layout.alignment: Qt.AlignHCenter
        emoji: editorModel.icon
        tint: editorModel.color
        size: 72
    }
    TextField {
        id: nameField
        objectName: "category-name"
        Layout.fillWidth: true
        placeholderText: "Name, like Groceries or Pets"
        horizontalAlignment: TextInput.AlignHCenter
        font.pixelSize: 17
        font.weight: Font.DemiBold
        maximumLength: 60
        inputMethodHints: Qt.ImhNoPredictiveText
        text: editorModel.name
        focus: editorModel.isNew
        onTextEdited: editorModel.name = text
        onAccepted: editorModel.save()
    }
    SlidingSegments {
        objectName: "category-kind"
        Layout.fillWidth: true
        theme: editor.theme
        selected: editorModel.kind
        segments: [
            { "value": "expense", "label": "Expense" },
            { "value": "income", "label": "Income" },
            { "value": "both", "label": "Both" }
        ]
        onChanged: value => editorModel.kind = value
    }
    Flow {
        Layout.fillWidth: true
        spacing: 10
        Repeater {
            model: editorModel.colors
            delegate: Swatch {
                id: swatch
                required property string modelData
                objectName: "category-color-" + modelData
                theme: editor.theme
                chosen: editorModel.color.toUpperCase() === modelData
                width: 32
                height: 32
                color: modelData
                border.width: 2.5
                border.color: chosen ? editor.theme.foreground : "transparent"
                Accessible.name: "Colour " + modelData
                onPicked: editorModel.color = swatch.modelData
            }
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: editorModel.icons
            delegate: Swatch {
                id: iconChoice
                required property string modelData
                required property int index
                objectName: "category-icon-" + index
                theme: editor.theme
                chosen: editorModel.icon === modelData
                width: 42
                height: 42
                color: "transparent"
                Accessible.name: modelData
                Rectangle {
                    anchors.fill: parent
                    radius: 21
                    visible: editorModel.icon === iconChoice.modelData
                    color: editorModel.color
                    opacity: 0.2
                }
                Text {
                    anchors.centerIn: parent
                    text: iconChoice.modelData
                    font.pixelSize: 21
                    font.family: "Noto Color Emoji"
                }
                onPicked: editorModel.icon = iconChoice.modelData
            }
        }
    }
    Text {
        objectName: "category-error"
        Layout.fillWidth: true
        visible: editorModel.error.length > 0
        text: editorModel.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: editor.theme.expense
    }
    Button {
        objectName: "category-save"
        Layout.fillWidth: true
        Layout.minimumHeight: 50
        highlighted: true
        enabled: !editorModel.saving
        text: editorModel.saveLabel
        onClicked: editorModel.save()
    }
}
