import QtQuick
import Zavrik.Budget

// The route "/shared/:g": one group's page on its own, with a back button.
FocusScope {
    id: screen

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    property bool wide: false
    property var entry: null

    objectName: "group-detail-screen"
    focus: true

    GroupDetailView {
        anchors.fill: parent
        focus: true
        app: screen.app
        theme: screen.theme
        snackHost: screen.snackHost
        wide: screen.wide
        groupUlid: screen.entry && screen.entry.params && screen.entry.params.g ? screen.entry.params.g : ""
        inPane: false
    }
}
