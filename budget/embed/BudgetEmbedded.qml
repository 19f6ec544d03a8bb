import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import Zavrik.Kit
import Zavrik.Budget

// The budget app inside the workspace. The host starts the pane's non-visual half (its
// scope over the workspace's session, database and preferences) and hands it in as
// `pane`; the themes and mode may change while the pane lives.
FocusScope {
    id: embedded

    property QtObject pane: null
    property ThemeLook lightTheme: null
    property ThemeLook darkTheme: null
    // 0 system, 1 light, 2 dark.
    property int themeMode: 0
    property bool systemDark: false

    // How the pane's views find their app (BudgetAppModel.of).
    readonly property BudgetAppModel budgetApp: appModel
    readonly property alias theme: paneTheme
    // The pane's one snack bar.
    readonly property SnackHost snackHost: snacks
    // A form is open: the workspace asks before leaving the section, which would close it.
    readonly property bool formOpen: appModel.rootPages.some(page => page.kind === "form")

    objectName: "budget-pane"
    M.Material.theme: paneTheme.dark ? M.Material.Dark : M.Material.Light
    M.Material.accent: paneTheme.primary

    BudgetAppModel {
        id: appModel
        pane: embedded.pane
    }

    BudgetTheme {
        id: paneTheme
        lightTheme: embedded.lightTheme
        darkTheme: embedded.darkTheme
        themeMode: embedded.themeMode
        systemDark: embedded.systemDark
    }

    SnackHost {
        id: snacks
    }

    BudgetApp {
        anchors.fill: parent
        focus: true
        app: appModel
        theme: paneTheme
        snackHost: snacks
    }

    SnackBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: appModel.isWide(embedded.width) ? 16 : 80
        host: snacks
        theme: paneTheme
    }
}
