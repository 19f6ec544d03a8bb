import QtQuick
import QtQuick.Controls
import Zavrik.Budget

// Embedded only: the budget session has ended. The button asks the workspace to sign in
// again; this page collects no credentials.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property var entry: ({})

    objectName: "signed-out"

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        theme: page.theme
        iconName: "lock"
        title: "Sign in to use Budget"
        message: "Your Zavrik ID session for Budget has ended."
        actionText: "Sign in"
        actionKey: "signed-out-sign-in"
        actionFocus: true
        onAction: page.app.requestSignIn()
    }
}
