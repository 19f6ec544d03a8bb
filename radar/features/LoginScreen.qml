import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Radar

// Standalone sign-in with the shared account. The router moves on by itself once the
// sign-in state changes.
FocusScope {
    id: screen

    required property var pane
    property bool obscured: true

    objectName: "login-screen"

    RadarScreenModel {
        id: screenModel
        pane: screen.pane
        kind: "login"
    }

    function submit() {
        if (screenModel.model && !screenModel.model.busy)
            screenModel.model.signIn(login.text, password.text);
    }

    AuthScaffold {
        anchors.fill: parent
        focus: true
        title: "Sign in"
        subtitle: "Use your Zavrik ID."

        // Labels above the fields, not placeholders: they stay while the user types.
        Text {
            objectName: "login-label"
            text: "Email or username"
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: RadarTheme.muted
        }
        TextField {
            id: login
            objectName: "login-field"
            Layout.fillWidth: true
            focus: true
            Accessible.name: "Email or username"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            color: RadarTheme.foreground
            onAccepted: password.forceActiveFocus()
        }
        Text {
            objectName: "password-label"
            Layout.topMargin: 4
            text: "Password"
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: RadarTheme.muted
        }
        TextField {
            id: password
            objectName: "password-field"
            Layout.fillWidth: true
            Accessible.name: "Password"
            echoMode: screen.obscured ? TextInput.Password : TextInput.Normal
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            rightPadding: 44
            color: RadarTheme.foreground
            onAccepted: screen.submit()

            ToolButton {
                objectName: "password-toggle"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.StrongFocus
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: screen.obscured ? "Show password" : "Hide password"
                Accessible.name: ToolTip.text
                onClicked: screen.obscured = !screen.obscured
                contentItem: Item {
                    implicitWidth: 20
                    implicitHeight: 20
                    RadarIcon {
                        objectName: "password-toggle-icon"
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        name: screen.obscured ? "eye" : "eye-slash"
                        color: RadarTheme.muted
                    }
                }
            }
        }
        AuthError {
            visible: !!screenModel.model && screenModel.model.error.length > 0
            Layout.fillWidth: true
            message: screenModel.model ? screenModel.model.error : ""
        }
        Button {
            id: signIn
            objectName: "sign-in"
            Layout.fillWidth: true
            implicitHeight: 46
            enabled: !!screenModel.model && !screenModel.model.busy
            focusPolicy: Qt.StrongFocus
            text: "Sign in"
            onClicked: screen.submit()
            background: Rectangle {
                radius: 12
                color: RadarTheme.primary
                opacity: signIn.enabled ? 1 : 0.7
            }
            contentItem: Item {
                implicitHeight: 20
                Text {
                    anchors.centerIn: parent
                    visible: !(screenModel.model && screenModel.model.busy)
                    text: "Sign in"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: RadarTheme.onPrimary
                }
                BusyIndicator {
                    objectName: "sign-in-busy"
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: !!screenModel.model && screenModel.model.busy
                    running: visible
                    M.Material.accent: "white"
                }
            }
        }
        Text {
            objectName: "forgot-line"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screenModel.model ? screenModel.model.forgotLine : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: RadarTheme.muted
        }
    }
}
