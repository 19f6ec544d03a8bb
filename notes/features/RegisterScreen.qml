import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Notes

// Creating a Zavrik ID when the app runs alone.
AuthScaffold {
    id: screen
    required property var pane
    readonly property var model: pane.newRegister(screen)
    title: "Create your Zavrik ID"
    subtitle: "One account for Notes, Ombrel, Focus and every Tarnwick app."

    // A field with the first message the form or the server has for it under it.
    component FormField: ColumnLayout {
        id: field
        property alias input: input
        property string label: ""
        property string message: ""
        property int hints: Qt.ImhNone
        property bool secret: false
        property Item next: null
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 4
        TextField {
            id: input
            objectName: field.objectName + "-field"
            Layout.fillWidth: true
            placeholderText: field.label
            inputMethodHints: field.hints
            echoMode: field.secret ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            onTextEdited: field.edited(text)
            Keys.onReturnPressed: field.next ? field.next.forceActiveFocus() : screen.model.submit()
            Keys.onEnterPressed: field.next ? field.next.forceActiveFocus() : screen.model.submit()
        }
        Text {
            objectName: field.objectName + "-error"
            visible: field.message.length > 0
            Layout.fillWidth: true
            text: field.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: NotesLook.danger
        }
    }

    FormField {
        id: nameField
        objectName: "name"
        label: "Name"
        message: screen.model.nameError
        next: usernameField.input
        onEdited: text => screen.model.name = text
        Component.onCompleted: input.forceActiveFocus()
    }
    FormField {
        id: usernameField
        objectName: "username"
        label: "Username"
        message: screen.model.usernameError
        next: emailField.input
        hints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onEdited: text => screen.model.username = text
    }
    FormField {
        id: emailField
        objectName: "email"
        label: "Email"
        message: screen.model.emailError
        next: passwordField.input
        hints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onEdited: text => screen.model.email = text
    }
    FormField {
        id: passwordField
        objectName: "new-password"
        label: "Password (8+ characters)"
        message: screen.model.passwordError
        secret: true
        hints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        onEdited: text => screen.model.password = text
    }
    AuthError {
        visible: screen.model.error.length > 0
        Layout.fillWidth: true
        message: screen.model.error
    }
    Button {
        objectName: "create-account-button"
        Layout.fillWidth: true
        text: screen.model.busy ? "" : "Create account"
        enabled: !screen.model.busy
        // Filled in the primary colour with its own ink: a highlighted button would take
        // the style's text colour, unreadable on the dark look's light primary.
        font.capitalization: Font.MixedCase
        M.Material.background: NotesLook.primary
        M.Material.foreground: NotesLook.primaryInk
        onClicked: screen.model.submit()
        BusyIndicator {
            objectName: "register-busy"
            anchors.centerIn: parent
            width: 20
            height: 20
            running: screen.model.busy
            visible: running
            M.Material.accent: "white"
        }
    }
    Button {
        objectName: "go-login"
        Layout.fillWidth: true
        text: "Already have a Zavrik ID? Sign in"
        flat: true
        enabled: !screen.model.busy
        font.capitalization: Font.MixedCase
        onClicked: screen.model.goLogin()
    }
}
