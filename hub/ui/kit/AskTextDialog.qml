import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// The one-line text dialog of askText. It answers its request with the field's text when
// the action button or Enter is pressed, and with none when closed any other way.
T.Popup {
    id: dialog

    required property NoticeHost host
    property TextPrompt request: null
    // Kept from the request, which goes away when answered, while the dialog fades out.
    property string titleText
    property string actionText
    property string hintText

    function submit() {
        if (request)
            request.submit(field.text);
    }

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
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
            objectName: "ask.title"
            Layout.preferredWidth: 360
            text: dialog.titleText
            textFormat: Text.PlainText
            font: HubTheme.titleLarge
            color: HubTheme.foreground
            wrapMode: Text.Wrap
        }

        InputField {
            id: field
            objectName: "ask.field"
            Layout.preferredWidth: 360
            Layout.topMargin: 16
            placeholderText: dialog.hintText
            onAccepted: dialog.submit()
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 24
            spacing: 8

            TextButton {
                objectName: "ask.cancel"
                text: "Cancel"
                onClicked: dialog.close()
            }

            FilledButton {
                objectName: "ask.submit"
                text: dialog.actionText
                onClicked: dialog.submit()
            }
        }
    }

    // Cancel, Escape and a tap outside all end here; a submitted request is done already.
    onAboutToHide: {
        if (request && !request.done)
            request.cancel();
    }

    onOpened: field.forceActiveFocus()

    function follow() {
        const prompt = dialog.host.prompt;
        if (!prompt) {
            dialog.close();
            return;
        }
        dialog.request = prompt;
        dialog.titleText = prompt.title;
        dialog.actionText = prompt.actionLabel;
        dialog.hintText = prompt.hint;
        field.text = prompt.initialText;
        dialog.open();
        field.forceActiveFocus();
    }

    // Made by the first request, which it then shows.
    Component.onCompleted: {
        if (dialog.host.prompt)
            follow();
    }

    Connections {
        target: dialog.host
        function onPromptChanged() {
            dialog.follow();
        }
    }
}
