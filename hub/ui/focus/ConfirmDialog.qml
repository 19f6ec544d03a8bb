import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Zavrik.Hub

// A yes-or-no question of askConfirm. The action button answers yes; Cancel, Escape and a
// tap outside answer no.
T.Popup {
    id: dialog

    required property ConfirmPrompt request
    readonly property string titleText: request ? request.title : ""
    readonly property string messageText: request ? request.message : ""
    readonly property string actionText: request ? request.actionLabel : ""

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
            objectName: "confirm.title"
            Layout.preferredWidth: 360
            text: dialog.titleText
            textFormat: Text.PlainText
            font: HubTheme.titleLarge
            color: HubTheme.foreground
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "confirm.message"
            Layout.preferredWidth: 360
            Layout.topMargin: 16
            text: dialog.messageText
            textFormat: Text.PlainText
            font: HubTheme.bodyMedium
            color: HubTheme.mutedForeground
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 24
            spacing: 8

            // The safe choice holds the focus: Enter right after opening keeps everything.
            TextButton {
                id: cancel
                objectName: "confirm.cancel"
                text: "Cancel"
                onClicked: dialog.close()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }

            FilledButton {
                id: action
                objectName: dialog.request ? dialog.request.actionKey : ""
                text: dialog.actionText
                onClicked: {
                    if (dialog.request && !dialog.request.done)
                        dialog.request.confirm();
                    dialog.close();
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
    }

    onAboutToHide: {
        if (request && !request.done)
            request.cancel();
    }

    // As a key would: the safe choice shows its focus mark.
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
}
