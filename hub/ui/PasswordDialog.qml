import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Zavrik.Hub

// The modal password prompt of askPassword. The action button and Enter answer the typed
// text; Cancel, Escape and a tap outside answer none.
T.Popup {
    id: dialog

    required property PasswordPrompt request
    // Kept from the request while the dialog fades out.
    readonly property string titleText: request ? request.title : ""
    readonly property string messageText: request ? request.message : ""
    readonly property string actionText: request ? request.actionLabel : ""

    function submit() {
        if (request && !request.done)
            request.submit(field.text);
        close();
    }

    anchors.centerIn: T.Overlay.overlay
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 24

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    background: Rectangle {
        color: HubTheme.dialogBackground
        radius: HubTheme.dialogRadius
    }

    contentItem: ColumnLayout {
        spacing: 0

        Text {
            objectName: "password.title"
            Layout.preferredWidth: 360
            text: dialog.titleText
            textFormat: Text.PlainText
            font: HubTheme.titleLarge
            color: HubTheme.foreground
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "password.message"
            Layout.preferredWidth: 360
            Layout.topMargin: 16
            text: dialog.messageText
            textFormat: Text.PlainText
            font: HubTheme.bodyMedium
            color: HubTheme.mutedForeground
            wrapMode: Text.Wrap
        }

        InputField {
            id: field
            objectName: "password.field"
            Layout.preferredWidth: 360
            Layout.topMargin: 14
            placeholderText: "Password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: dialog.submit()
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 24
            spacing: 8

            TextButton {
                objectName: "password.cancel"
                text: "Cancel"
                onClicked: dialog.close()
            }

            FilledButton {
                objectName: "password.submit"
                text: dialog.actionText
                onClicked: dialog.submit()
            }
        }
    }

    // Cancel, Escape and a tap outside end here; a submitted request is done already.
    onAboutToHide: {
        if (request && !request.done)
            request.cancel();
    }

    onOpened: field.forceActiveFocus()
}
