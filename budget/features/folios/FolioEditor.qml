import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The add/edit sheet of a folio: icon, name, whether it keeps a balance and its opening
// balance. An empty name does nothing; a failed write keeps the sheet open with a line.
ColumnLayout {
    id: editor

    required property BudgetAppModel app
    required property BudgetTheme theme
    property string ulid
    readonly property alias model: folioModel

    signal done

    objectName: "folio-editor"
    spacing: 14

    FolioEditorModel {
        id: folioModel
        app: editor.app
        ulid: editor.ulid
        onDone: editor.done()
    }

    Text {
        Layout.alignment: Qt.AlignHCenter
        text: folioModel.title
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: editor.theme.foreground
    }
    EmojiAvatar {
        Layout.alignment: Qt.AlignHCenter
        emoji: folioModel.icon
        tint: editor.theme.primary
        size: 72
    }
    Flow {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Math.min(editor.width, folioModel.iconChoices.length * 52)
        spacing: 8
        Repeater {
            model: folioModel.iconChoices
            delegate: Swatch {
                id: choice
                required property string modelData
                required property int index
                objectName: "folio-icon-" + index
                theme: editor.theme
                chosen: folioModel.icon === modelData
                width: 44
                height: 44
                Accessible.name: modelData
                color: folioModel.icon === modelData ? Qt.rgba(editor.theme.primary.r, editor.theme.primary.g, editor.theme.primary.b, 0.16) : "transparent"
                Behavior on color {
                    ColorAnimation {
                        duration: 150
                    }
                }
                Text {
                    anchors.centerIn: parent
                    text: choice.modelData
                    font.pixelSize: 21
                    font.family: "Noto Color Emoji"
                }
                onPicked: folioModel.icon = choice.modelData
            }
        }
    }
    TextField {
        objectName: "folio-name"
        Layout.fillWidth: true
        placeholderText: "Name, like Savings or Card"
        text: folioModel.name
        focus: true
        onTextEdited: folioModel.name = text
        onAccepted: folioModel.save()
    }
    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: "Keep a balance"
                color: editor.theme.foreground
            }
            Text {
                objectName: "folio-tracked-subtitle"
                text: folioModel.trackedSubtitle
                font.pixelSize: 12
                color: editor.theme.muted
            }
        }
        Switch {
            objectName: "folio-tracked"
            checked: folioModel.tracked
            onToggled: folioModel.tracked = checked
        }
    }
    // Two decimals at most, up to nine whole digits and no sign; a stored balance below zero
    // still shows its sign until it is replaced.
    AmountField {
        objectName: "folio-opening"
        visible: folioModel.tracked
        Layout.fillWidth: true
        placeholderText: "Opening balance"
        leftPadding: prefix.implicitWidth + 16
        amount: folioModel.opening
        onTextEdited: folioModel.opening = text
        Text {
            id: prefix
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: folioModel.currencyPrefix
            color: editor.theme.muted
        }
    }
    Text {
        objectName: "folio-error"
        Layout.fillWidth: true
        visible: folioModel.error.length > 0
        text: folioModel.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: editor.theme.expense
    }
    Button {
        objectName: "folio-save"
        Layout.fillWidth: true
        Layout.minimumHeight: 50
        highlighted: true
        enabled: !folioModel.saving
        text: folioModel.saving ? "" : folioModel.saveLabel
        BusyIndicator {
            anchors.centerIn: parent
            running: folioModel.saving
            visible: running
            implicitWidth: 22
            implicitHeight: 22
        }
        onClicked: folioModel.save()
    }
}
