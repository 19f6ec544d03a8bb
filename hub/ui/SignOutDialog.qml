import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Zavrik.Hub

// The sign-out question. Only its filled button answers yes; Cancel answers no, and
// Escape or a tap outside answer nothing.
T.Popup {
    id: dialog

    required property SignOutPrompt request
    // Kept from the request while the dialog fades out.
    readonly property string titleText: request ? request.title : ""
    readonly property var paragraphs: request ? request.paragraphs : []
    readonly property string actionText: request ? request.actionLabel : ""

    function answer(yes) {
        if (request && !request.done) {
            if (yes)
                request.confirm();
            else
                request.cancel();
        }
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
            objectName: "signOut.title"
            Layout.preferredWidth: 380
            text: dialog.titleText
            textFormat: Text.PlainText
            font: HubTheme.titleLarge
            color: HubTheme.foreground
            wrapMode: Text.Wrap
        }

        Repeater {
            model: dialog.paragraphs

            delegate: Text {
                required property string modelData
                required property int index

                objectName: "signOut.paragraph." + index
                Layout.preferredWidth: 380
                // An empty line between the paragraphs.
                Layout.topMargin: index === 0 ? 16 : 20
                text: modelData
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.mutedForeground
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 24
            spacing: 8

            TextButton {
                id: cancel
                objectName: "signOut.cancel"
                text: "Cancel"
                onClicked: dialog.answer(false)
            }

            FilledButton {
                objectName: "signOut.confirm"
                text: dialog.actionText
                onClicked: dialog.answer(true)
            }
        }
    }

    // Escape and a tap outside end here unanswered.
    onAboutToHide: {
        if (request && !request.done)
            request.dismiss();
    }

    // The safe answer has the focus.
    // As a key would: the safe choice shows its focus mark.
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
}
