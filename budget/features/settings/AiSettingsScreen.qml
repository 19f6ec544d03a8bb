import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// AI settings: scanning on the built-in provider or on the user's own, with the
// provider, model, base address and key; save, save and test, remove the saved key.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property bool wide: false
    property var entry: ({})
    readonly property alias model: ai

    objectName: "ai-settings"

    AiSettingsModel {
        id: ai
        app: page.app
    }

    Component {
        id: backButton
        BarButton {
            objectName: "ai-back"
            theme: page.theme
            iconName: "chevron-left"
            toolTip: "Back"
            onPressedAction: page.app.pop()
        }
    }

    LargeTitlePage {
        id: frame
        anchors.fill: parent
        focus: true
        theme: page.theme
        title: "AI"
        leading: backButton

        ColumnLayout {
            id: form
            visible: !ai.loading && ai.loadError.length === 0
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            Layout.alignment: Qt.AlignHCenter
            spacing: 14

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: intro.implicitHeight + 32
                radius: 18
                color: page.theme.surface
                ColumnLayout {
                    id: intro
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    spacing: 6
                    RowLayout {
                        Layout.fillWidth: true
                        Image {
                            source: "icons/sparkles.svg"
                            sourceSize.width: 20
                            sourceSize.height: 20
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Receipt scanning"
                            font.bold: true
                            color: page.theme.foreground
                        }
                        Rectangle {
                            implicitWidth: chipText.implicitWidth + 16
                            implicitHeight: chipText.implicitHeight + 6
                            radius: height / 2
                            color: Qt.rgba(page.theme.primary.r, page.theme.primary.g, page.theme.primary.b, 0.14)
                            Text {
                                id: chipText
                                objectName: "ai-chip"
                                anchors.centerIn: parent
                                text: ai.chip
                                font.pixelSize: 11
                                color: page.theme.primary
                            }
                        }
                    }
                    Text {
                        objectName: "ai-intro"
                        Layout.fillWidth: true
                        text: ai.intro
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: page.theme.muted
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        text: "Use my own AI"
                        font.bold: true
                        color: page.theme.foreground
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Scans then run on your own provider account."
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: page.theme.muted
                    }
                }
                Switch {
                    objectName: "ai-byok-toggle"
                    checked: ai.useOwn
                    onToggled: ai.useOwn = checked
                }
            }

            Text {
                text: "Provider"
                color: page.theme.muted
            }
            ComboBox {
                objectName: "ai-provider"
                Layout.fillWidth: true
                model: ai.providers
                textRole: "label"
                valueRole: "id"
                currentIndex: ai.providerIndex
                onActivated: index => ai.chooseProvider(ai.providers[index].id)
            }

            Text {
                text: "Model"
                color: page.theme.muted
            }
            TextField {
                objectName: "ai-model"
                Layout.fillWidth: true
                placeholderText: ai.modelHint
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                text: ai.model
                onTextEdited: ai.model = text
            }

            Text {
                visible: ai.showBaseUrl
                text: "Base URL"
                color: page.theme.muted
            }
            TextField {
                objectName: "ai-base-url"
                visible: ai.showBaseUrl
                Layout.fillWidth: true
                placeholderText: "https://api.example.com/v1"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                text: ai.baseUrl
                onTextEdited: ai.baseUrl = text
            }
            Text {
                objectName: "ai-base-url-error"
                Layout.fillWidth: true
                visible: ai.baseUrlError.length > 0
                text: ai.baseUrlError
                wrapMode: Text.Wrap
                color: page.theme.expense
            }

            Text {
                visible: ai.showKeyField
                text: "API key"
                color: page.theme.muted
            }
            TextField {
                id: keyField
                objectName: "ai-key"
                visible: ai.showKeyField
                Layout.fillWidth: true
                placeholderText: ai.keyHint
                echoMode: ai.showKey ? TextInput.Normal : TextInput.Password
                passwordCharacter: "\u2022"
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase
                rightPadding: keyButtons.implicitWidth + 8
                text: ai.key
                onTextEdited: ai.key = text
                RowLayout {
                    id: keyButtons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    ToolButton {
                        objectName: "ai-key-show"
                        text: ai.showKey ? "Hide" : "Show"
                        ToolTip.visible: hovered
                        ToolTip.text: ai.showKey ? "Hide" : "Show"
                        onClicked: ai.showKey = !ai.showKey
                    }
                    ToolButton {
                        objectName: "ai-key-remove"
                        visible: ai.keySaved
                        enabled: !ai.busy
                        icon.source: "icons/delete.svg"
                        icon.color: page.theme.expense
                        ToolTip.visible: hovered
                        ToolTip.text: "Remove saved key"
                        Accessible.name: "Remove saved key"
                        onClicked: removeDialog.open()
                    }
                }
            }
            Text {
                objectName: "ai-key-note"
                Layout.fillWidth: true
                visible: ai.showKeyField
                text: ai.keyNote
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: page.theme.muted
            }
            Text {
                objectName: "ai-local-note"
                Layout.fillWidth: true
                visible: ai.showLocalNote
                text: "On-server OCR with no AI model: works without any provider, but reads receipts far less accurately."
                wrapMode: Text.Wrap
                color: page.theme.muted
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Button {
                    objectName: "ai-save"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    highlighted: true
                    enabled: !ai.busy
                    text: "Save"
                    onClicked: ai.save(false)
                }
                Button {
                    objectName: "ai-test"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !ai.busy
                    text: "Save & test"
                    onClicked: ai.save(true)
                }
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: ai.busy
                visible: running
                implicitWidth: 24
                implicitHeight: 24
            }
            RowLayout {
                Layout.fillWidth: true
                visible: ai.message.length > 0
                Text {
                    text: ai.ok ? "\u2714" : "\u26A0"
                    color: ai.ok ? page.theme.income : page.theme.expense
                }
                Text {
                    objectName: "ai-message"
                    Layout.fillWidth: true
                    text: ai.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.theme.foreground
                }
            }
            Text {
                objectName: "ai-last-test"
                visible: ai.message.length === 0 && ai.lastTest.length > 0
                text: ai.lastTest
                color: page.theme.muted
            }
        }
    }

    BusyIndicator {
        objectName: "ai-loading"
        anchors.centerIn: parent
        running: ai.loading
        visible: running
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: ai.loadError.length > 0
        spacing: 12
        Text {
            objectName: "ai-load-error"
            Layout.fillWidth: true
            text: ai.loadError
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: page.theme.foreground
        }
        Button {
            objectName: "ai-retry"
            Layout.alignment: Qt.AlignHCenter
            text: "Retry"
            onClicked: ai.load()
        }
    }


    Dialog {
        id: removeDialog
        objectName: "ai-key-remove-dialog"
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 48 : 420)
        modal: true
        focus: true
        // The keys start on the safe choice.
        onOpened: removeCancel.forceActiveFocus(Qt.TabFocusReason)
        title: "Remove your API key?"
        contentItem: Text {
            text: "Scanning switches back to the built-in AI."
            wrapMode: Text.Wrap
            color: page.theme.foreground
        }
        footer: Item {
            // Plain buttons: a button box lays them in a list whose edges cut their focus marks.
            implicitHeight: buttons.implicitHeight + 24
            RowLayout {
                id: buttons
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    id: removeCancel
                    objectName: "ai-key-remove-cancel"
                    flat: true
                    text: "Cancel"
                    onClicked: removeDialog.reject()
                }
                Button {
                    objectName: "ai-key-remove-confirm"
                    flat: true
                    text: "Remove"
                    contentItem: Text {
                        text: "Remove"
                        color: page.theme.expense
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: removeDialog.accept()
                }
            }
        }
        onAccepted: ai.removeKey()
    }
}
