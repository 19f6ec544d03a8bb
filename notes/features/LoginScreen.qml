import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Notes

// Signing in with a Zavrik ID when the app runs alone.
AuthScaffold {
    id: screen
    required property var pane
    readonly property var model: pane.newLogin(screen)
    title: "Sign in"
    subtitle: "One Zavrik ID for every Tarnwick app."

    TextField {
        id: loginField
        objectName: "login-field"
        Layout.fillWidth: true
        placeholderText: "Email or username"
        focus: true
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onTextEdited: screen.model.login = text
        Keys.onReturnPressed: passwordField.forceActiveFocus()
        Keys.onEnterPressed: passwordField.forceActiveFocus()
        Component.onCompleted: forceActiveFocus()
    }
    TextField {
        id: passwordField
        objectName: "password-field"
        Layout.fillWidth: true
        placeholderText: "Password"
        echoMode: screen.model.obscure ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        rightPadding: eye.width + 4
        onTextEdited: screen.model.password = text
        Keys.onReturnPressed: screen.model.submit()
        Keys.onEnterPressed: screen.model.submit()
        IconButton {
            id: eye
            objectName: "password-eye"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: screen.model.obscure ? "eye" : "eye-off"
            tip: screen.model.eyeTooltip
            onClicked: screen.model.toggleObscure()
        }
    }
    AuthError {
        visible: screen.model.error.length > 0
        Layout.fillWidth: true
        message: screen.model.error
    }
    Button {
        objectName: "sign-in-button"
        Layout.fillWidth: true
        text: screen.model.busy ? "" : "Sign in"
        enabled: !screen.model.busy
        // Filled in the primary colour with its own ink: a highlighted button would take
        // the style's text colour, unreadable on the dark look's light primary.
        font.capitalization: Font.MixedCase
        M.Material.background: NotesLook.primary
        M.Material.foreground: NotesLook.primaryInk
        onClicked: screen.model.submit()
        BusyIndicator {
            objectName: "sign-in-busy"
            anchors.centerIn: parent
            width: 20
            height: 20
            running: screen.model.busy
            visible: running
            M.Material.accent: "white"
        }
    }
    Button {
        objectName: "go-register"
        Layout.fillWidth: true
        text: "New here? Create a Zavrik ID"
        flat: true
        enabled: !screen.model.busy
        font.capitalization: Font.MixedCase
        onClicked: screen.model.goRegister()
    }
    Text {
        objectName: "reset-line"
        Layout.fillWidth: true
        text: screen.model.resetLine
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: NotesLook.muted
    }
}
