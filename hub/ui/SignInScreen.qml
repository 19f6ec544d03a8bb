import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// The whole window while nobody is signed in: one card with the login and password fields.
// One sign-in signs the user in to every app.
Item {
    id: screen
    objectName: "signin.page"

    SignInModel {
        id: signIn
        objectName: "signin.model"
        hub: Hub
    }

    Wallpaper {
        anchors.fill: parent

        Flickable {
            id: scroller
            contentWidth: width
            contentHeight: Math.max(height, card.implicitHeight + 48)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            GlassCard {
                id: card
                objectName: "signin.card"
                strong: true
                width: Math.min(400, scroller.width - 48)
                x: Math.round((scroller.width - width) / 2)
                y: Math.round((scroller.contentHeight - implicitHeight) / 2)
                height: implicitHeight
                leftPadding: 32
                rightPadding: 32
                topPadding: 36
                bottomPadding: 28

                ColumnLayout {
                    spacing: 0

                    BrandMark {
                        objectName: "signin.brand"
                        Layout.alignment: Qt.AlignHCenter
                        size: 52
                    }

                    Text {
                        objectName: "signin.title"
                        Layout.fillWidth: true
                        Layout.topMargin: 20
                        text: "Sign in to Zavrik Workspace"
                        textFormat: Text.PlainText
                        font: HubTheme.titleLarge
                        color: HubTheme.foreground
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }

                    Text {
                        objectName: "signin.subtitle"
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        text: "One Zavrik ID for Notes, Budget and Focus."
                        textFormat: Text.PlainText
                        font: HubTheme.bodyMedium
                        color: HubTheme.mutedForeground
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }

                    InputField {
                        id: loginField
                        objectName: "signin.login"
                        Layout.fillWidth: true
                        Layout.topMargin: 26
                        placeholderText: "Email or username"
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        enabled: !signIn.busy
                        focus: true
                        text: signIn.login
                        onTextChanged: signIn.login = text
                        onAccepted: passwordField.forceActiveFocus()
                    }

                    InputField {
                        id: passwordField
                        objectName: "signin.password"
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        placeholderText: "Password"
                        echoMode: TextInput.Password
                        passwordCharacter: "•"
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                        enabled: !signIn.busy
                        text: signIn.password
                        onTextChanged: signIn.password = text
                        onAccepted: signIn.submit(screen)
                    }

                    Text {
                        objectName: "signin.error"
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        visible: signIn.error.length > 0
                        text: signIn.error
                        textFormat: Text.PlainText
                        font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
                        color: HubTheme.destructive
                        wrapMode: Text.Wrap
                    }

                    FilledButton {
                        id: submit
                        objectName: "signin.submit"
                        Layout.fillWidth: true
                        Layout.topMargin: 18
                        text: signIn.busy ? "" : "Sign in"
                        Accessible.name: "Sign in"
                        enabled: !signIn.busy
                        onClicked: signIn.submit(screen)

                        ProgressRing {
                            objectName: "signin.progress"
                            anchors.centerIn: parent
                            visible: signIn.busy
                            color: HubTheme.primaryForeground
                        }
                    }

                    Row {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 18
                        spacing: 0

                        Text {
                            text: "No Zavrik ID yet? "
                            textFormat: Text.PlainText
                            font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
                            color: HubTheme.mutedForeground
                        }

                        LinkText {
                            objectName: "signin.register"
                            text: "Create one"
                            color: HubTheme.primary
                            onActivated: signIn.openRegister()
                        }
                    }

                    LinkText {
                        objectName: "signin.forgot"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 4
                        text: "Forgot password?"
                        color: HubTheme.mutedForeground
                        onActivated: signIn.openForgotPassword()
                    }

                    Text {
                        objectName: "signin.linkProblem"
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        visible: signIn.linkProblem.length > 0
                        text: signIn.linkProblem
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
                        color: HubTheme.destructive
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
