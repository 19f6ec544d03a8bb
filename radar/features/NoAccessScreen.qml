import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// An account that works but may not use Radar; the way back to the sign-in page.
FocusScope {
    id: screen

    required property var pane

    objectName: "no-access-screen"

    RadarScreenModel {
        id: screenModel
        pane: screen.pane
        kind: "login"
    }

    AuthScaffold {
        anchors.fill: parent
        focus: true
        title: "This app is for the Zavrik admin only."
        subtitle: "Your Zavrik ID works, but it does not have access to Radar."

        RadarButton {
            objectName: "use-another-account"
            Layout.fillWidth: true
            focus: true
            focusPolicy: Qt.StrongFocus
            text: "Use a different account"
            onClicked: if (screenModel.model) screenModel.model.backToSignIn()
        }
    }
}
