import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Budget

// Standalone only: sign in with a Zavrik ID.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property var entry: ({})
    readonly property alias model: login

    objectName: "login"

    LoginModel {
        id: login
        app: page.app
    }

    AuthScaffold {
        anchors.fill: parent
        theme: page.theme
        title: "Sign in"
        subtitle: "One Zavrik ID for every Tarnwick app."
        onPrivacy: login.openPrivacy()

        TextField {
            id: identifier
            objectName: "login-id"
            Layout.fillWidth: true
            placeholderText: "Email or username"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            focus: true
            KeyNavigation.tab: password
            onAccepted: password.forceActiveFocus()
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: password
                objectName: "login-password"
                Layout.fillWidth: true
                placeholderText: "Password"
                echoMode: login.passwordHidden ? TextInput.Password : TextInput.Normal
                onAccepted: login.submit(identifier.text, text)
            }
            ToolButton {
                objectName: "login-password-eye"
                text: login.passwordHidden ? "\u{1F441}" : "\u2715"
                ToolTip.visible: hovered
                ToolTip.text: login.passwordHidden ? "Show password" : "Hide password"
                Accessible.name: ToolTip.text
                onClicked: login.togglePassword()
            }
        }
        Text {
            objectName: "auth-error"
            Layout.fillWidth: true
            visible: login.error.length > 0
            text: "\u26A0 " + login.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.theme.expense
        }
        Button {
            objectName: "login-submit"
            Layout.fillWidth: true
            highlighted: true
            enabled: !login.busy
            text: "Sign in"
            onClicked: login.submit(identifier.text, password.text)
            BusyIndicator {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height - 12
                width: height
                running: login.busy
                visible: running
                M.Material.accent: "white"
            }
        }
        Button {
            objectName: "login-to-register"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            enabled: !login.busy
            text: "New here? Create a Zavrik ID"
            onClicked: page.app.go("/register")
        }
        Text {
            objectName: "login-reset-note"
            Layout.fillWidth: true
            text: login.resetNote
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: page.theme.muted
        }
    }
}
