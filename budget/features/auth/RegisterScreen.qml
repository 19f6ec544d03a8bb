import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Budget

// Standalone only: create a Zavrik ID.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    property var entry: ({})
    readonly property alias model: register

    objectName: "register"

    RegisterModel {
        id: register
        app: page.app
        snackHost: page.snackHost
    }

    function submit() {
        register.submit(nameField.text, usernameField.text, emailField.text, passwordField.text);
    }

    AuthScaffold {
        anchors.fill: parent
        theme: page.theme
        title: "Create your Zavrik ID"
        subtitle: "It works across every Tarnwick app."
        onPrivacy: register.openPrivacy()

        TextField {
            id: nameField
            objectName: "register-name"
            Layout.fillWidth: true
            placeholderText: "Name"
            focus: true
            onAccepted: usernameField.forceActiveFocus()
        }
        Text {
            objectName: "register-name-note"
            Layout.fillWidth: true
            readonly property string problem: register.fieldErrors["name"] ?? ""
            visible: text.length > 0
            text: problem.length > 0 ? problem : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: problem.length > 0 ? page.theme.expense : page.theme.muted
        }
        TextField {
            id: usernameField
            objectName: "register-username"
            Layout.fillWidth: true
            placeholderText: "Username"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onAccepted: emailField.forceActiveFocus()
        }
        Text {
            objectName: "register-username-note"
            Layout.fillWidth: true
            readonly property string problem: register.fieldErrors["username"] ?? ""
            visible: text.length > 0
            text: problem.length > 0 ? problem : "Letters, numbers, dashes and underscores"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: problem.length > 0 ? page.theme.expense : page.theme.muted
        }
        TextField {
            id: emailField
            objectName: "register-email"
            Layout.fillWidth: true
            placeholderText: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onAccepted: passwordField.forceActiveFocus()
        }
        Text {
            objectName: "register-email-note"
            Layout.fillWidth: true
            readonly property string problem: register.fieldErrors["email"] ?? ""
            visible: text.length > 0
            text: problem.length > 0 ? problem : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: problem.length > 0 ? page.theme.expense : page.theme.muted
        }
        TextField {
            id: passwordField
            objectName: "register-password"
            Layout.fillWidth: true
            placeholderText: "Password"
            echoMode: TextInput.Password
            onAccepted: {
                if (!register.busy)
                    page.submit();
            }
        }
        Text {
            objectName: "register-password-note"
            Layout.fillWidth: true
            readonly property string problem: register.fieldErrors["password"] ?? ""
            visible: text.length > 0
            text: problem.length > 0 ? problem : "At least 8 characters"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: problem.length > 0 ? page.theme.expense : page.theme.muted
        }
        Text {
            objectName: "auth-error"
            Layout.fillWidth: true
            visible: register.error.length > 0
            text: "\u26A0 " + register.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.theme.expense
        }
        Button {
            objectName: "register-submit"
            Layout.fillWidth: true
            highlighted: true
            enabled: !register.busy
            text: "Create account"
            onClicked: page.submit()
            BusyIndicator {
                objectName: "register-busy"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height - 12
                width: height
                running: register.busy
                visible: running
                M.Material.accent: "white"
            }
        }
        Button {
            objectName: "register-to-login"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            enabled: !register.busy
            text: "Already have a Zavrik ID? Sign in"
            onClicked: page.app.go("/login")
        }
    }
}
