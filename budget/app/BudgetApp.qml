import QtQuick
import QtQuick.Controls
import Zavrik.Budget
import Zavrik.Kit

// The budget app's frame: the tab shell and the pages the router puts above it. Form
// pages open as dialogs on wide windows and as full pages on narrow ones.
FocusScope {
    id: root

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    readonly property bool wide: app.isWide(width)
    // A page opened from a sheet (help) lies above the open sheets and takes the keys.
    readonly property bool pageOverSheets: app.pageOverSheets && app.sheets.count > 0

    // Theme changes fade over 200 ms.
    Rectangle {
        id: background
        anchors.fill: parent
        color: root.theme.background
        Behavior on color {
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }
    }

    // The screen of a route; a route whose screen is not there yet shows the not-found page.
    function pageFor(pattern) {
        switch (pattern) {
        case "/dashboard":
            return dashboardPage;
        case "/transactions":
            return ledgerPage;
        case "/settings":
            return settingsPage;
        case "/settings/categories":
            return categoriesPage;
        case "/accounts":
            return foliosPage;
        case "/reports":
            return reportsPage;
        case "/settings/ai":
            return aiSettingsPage;
        case "/signed-out":
            return signedOutPage;
        case "/login":
            return loginPage;
        case "/register":
            return registerPage;
        case "/settings/help":
            return helpPage;
        case "/settings/help/:slug":
            return helpPageScreen;
        case "/tx":
        case "/tx/:ulid":
            return transactionForm;
        case "/group/:g/expense":
        case "/group/:g/expense/:e":
            return sharedExpenseForm;
        case "/group/new":
        case "/group/:g/edit":
            return groupForm;
        case "/group/:g/members":
            return membersPage;
        case "/shared/:g":
            return groupDetailPage;
        case "/shared":
            return sharedPage;
        case "/friend/:f":
            return friendPage;
        default:
            return notFoundPage;
        }
    }

    Component {
        id: dashboardPage
        DashboardScreen {
            app: root.app
            theme: root.theme
            wide: root.wide
        }
    }
    Component {
        id: ledgerPage
        LedgerScreen {
            app: root.app
            theme: root.theme
            snackHost: root.snackHost
            wide: root.wide
        }
    }
    Component {
        id: settingsPage
        SettingsScreen {
            app: root.app
            theme: root.theme
            snackHost: root.snackHost
            wide: root.wide
            frame: root
        }
    }
    Component {
        id: aiSettingsPage
        AiSettingsScreen {
            app: root.app
            theme: root.theme
            wide: root.wide
        }
    }
    Component {
        id: reportsPage
        ReportsScreen {
            app: root.app
            theme: root.theme
            wide: root.wide
        }
    }
    Component {
        id: foliosPage
        FoliosScreen {
            app: root.app
            theme: root.theme
            snackHost: root.snackHost
            wide: root.wide
        }
    }
    Component {
        id: categoriesPage
        CategoriesScreen {
            app: root.app
            theme: root.theme
            wide: root.wide
        }
    }
    Component {
        id: signedOutPage
        SignedOutScreen {
            app: root.app
            theme: root.theme
        }
    }
    Component {
        id: loginPage
        LoginScreen {
            app: root.app
            theme: root.theme
        }
    }
    Component {
        id: registerPage
        RegisterScreen {
            app: root.app
            theme: root.theme
            snackHost: root.snackHost
        }
    }
    Component {
        id: helpPage
        HelpScreen {
            app: root.app
            theme: root.theme
        }
    }
    Component {
        id: helpPageScreen
        HelpPageScreen {
            app: root.app
            theme: root.theme
        }
    }
    // Forms are compiled when first opened rather than with the frame: the frame then comes
    // up as quickly as before they existed. The loader forwards the page's route entry.
    function loadLazily(loader, url) {
        loader.loaded.connect(() => {
            loader.item.wide = Qt.binding(() => root.wide);
            loader.item.entry = loader.entry;
        });
        loader.entryChanged.connect(() => {
            if (loader.item)
                loader.item.entry = loader.entry;
        });
        loader.setSource(url, {"app": root.app, "theme": root.theme, "wide": root.wide});
    }
    Component {
        id: transactionForm
        Loader {
            property var entry: null
            focus: true
            Component.onCompleted: root.loadLazily(this, "qrc:/Zavrik/Budget/TransactionFormScreen.qml")
        }
    }
    Component {
        id: sharedExpenseForm
        Loader {
            property var entry: null
            focus: true
            Component.onCompleted: root.loadLazily(this, "qrc:/Zavrik/Budget/SharedExpenseFormScreen.qml")
        }
    }
    Component {
        id: groupForm
        Loader {
            property var entry: null
            focus: true
            onLoaded: item.snackHost = root.snackHost
            Component.onCompleted: root.loadLazily(this, "qrc:/Zavrik/Budget/GroupFormScreen.qml")
        }
    }
    Component {
        id: membersPage
        MembersScreen {
            app: root.app
            theme: root.theme
            snackHost: root.snackHost
            wide: root.wide
        }
    }
    Component {
        id: sharedPage
        SharedScreen {
            app: root.app
            theme: root.theme
            snackHost: root.snackHost
            wide: root.wide
        }
    }
    Component {
        id: groupDetailPage
        GroupDetailScreen {
            app: root.app
            theme: root.theme
            snackHost: root.snackHost
            wide: root.wide
        }
    }
    Component {
        id: friendPage
        FriendDetailScreen {
            app: root.app
            theme: root.theme
            snackHost: root.snackHost
            wide: root.wide
        }
    }
    Component {
        id: notFoundPage
        NotFoundPage {
            app: root.app
            theme: root.theme
        }
    }

    HomeShell {
        id: shell
        anchors.fill: parent
        visible: root.app.shellShown
        enabled: root.app.rootPages.length === 0
        focus: root.app.rootPages.length === 0 && root.app.sheets.count === 0
        app: root.app
        theme: root.theme
        wide: root.wide
        frame: root
    }

    // Pages above the tab frame, bottom first.
    Repeater {
        id: above
        model: root.app.rootPageStack
        delegate: Item {
            id: page
            required property var entry
            required property int index
            readonly property bool isTop: index === above.count - 1
            readonly property bool dialog: entry.kind === "form" && root.wide

            anchors.fill: parent
            z: entry.overSheets ? 2 : 0
            objectName: "page:" + entry.location
            enabled: isTop

            // A page opened by its route takes the keys on its first control, with the focus
            // mark, and keeps them on a control as its data comes in and its controls change.
            readonly property Item keysAt: Window.activeFocusItem
            property bool keysMarked: false
            onKeysAtChanged: keys.restart()
            Timer {
                id: keys
                interval: 0
                onTriggered: {
                    if (!page.isTop || !pageLoader.item || !pageLoader.activeFocus)
                        return;
                    BudgetKit.keepKeys(pageLoader, !page.keysMarked);
                    page.keysMarked = true;
                }
            }

            // A form, or a page opened over the sheets (help from a sheet), holds the keys over
            // what it covers, in the workspace's frame too: Tab stays in it and Escape closes
            // it (the sheets a form opens hold them in turn).
            FocusTrap {
                target: frame
                active: page.isTop && (page.entry.kind === "form" || page.entry.overSheets) && !root.receiptShown
                        && (root.app.sheets.count === 0 || root.pageOverSheets)
                onEscapePressed: root.app.pop()
            }

            // Narrow, or not a form: a full page.
            Rectangle {
                anchors.fill: parent
                visible: !page.dialog
                color: root.theme.background
            }
            // Wide forms: a modal dialog at most 600 wide and 90 % high.
            Rectangle {
                anchors.fill: parent
                visible: page.dialog
                color: Qt.rgba(0, 0, 0, 0.32)
                TapHandler {
                    onTapped: root.app.pop()
                }
            }
            Rectangle {
                id: frame
                objectName: page.dialog ? "form-dialog" : "form-page"
                width: page.dialog ? Math.min(600, parent.width - 48) : parent.width
                height: page.dialog ? Math.min(parent.height * 0.9, parent.height - 48) : parent.height
                anchors.centerIn: parent
                radius: page.dialog ? 24 : 0
                color: root.theme.background
                clip: true

                Loader {
                    id: pageLoader
                    anchors.fill: parent
                    focus: page.isTop && (root.app.sheets.count === 0 || root.pageOverSheets)
                    sourceComponent: root.pageFor(page.entry.pattern)
                    onLoaded: {
                        if (item.entry !== undefined)
                            item.entry = page.entry;
                    }
                }
            }
        }
    }

    // Sheets and dialogs stay inside the app's own area, above its pages.
    AdaptiveSheetLayer {
        anchors.fill: parent
        z: 1
        host: root.app.sheets
        theme: root.theme
        covered: root.pageOverSheets
    }

    // A receipt opened from a row, the detail pane or a form covers the whole pane, also
    // over a form's dialog; Esc, a tap on it or its close button closes it.
    readonly property bool receiptShown: app.receipt.ulid !== undefined
    Loader {
        objectName: "receipt-layer"
        anchors.fill: parent
        z: 3
        active: root.receiptShown
        sourceComponent: ReceiptViewer {
            app: root.app
            theme: root.theme
            ulid: root.app.receipt.ulid || ""
            pendingPath: root.app.receipt.pendingPath || ""
            onClosed: root.app.closeReceipt()
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: root.receiptShown
        onActivated: root.app.closeReceipt()
    }

    // "What's new", once per version, only when the app runs on its own and its tab frame
    // is shown; "Learn more" closes the sheet before the help page opens.
    property bool whatsNewChecked: false
    property var whatsNewFeatures: []
    function maybeCheckWhatsNew() {
        if (whatsNewChecked || !app.ready || app.embedded || !app.shellShown)
            return;
        whatsNewChecked = true;
        app.checkWhatsNew();
    }
    function showWhatsNew(features) {
        whatsNewFeatures = features;
        const request = app.sheets.show(whatsNewSheet);
        request.finished.connect(() => {
            if (request.answered)
                root.app.push("/settings/help/" + request.value);
        });
    }
    Component.onCompleted: Qt.callLater(maybeCheckWhatsNew)
    Connections {
        target: root.app
        function onChanged() {
            root.maybeCheckWhatsNew();
        }
        function onPaneChanged() {
            root.maybeCheckWhatsNew();
        }
        function onWhatsNewReady(features) {
            root.showWhatsNew(features);
        }
    }
    Component {
        id: whatsNewSheet
        WhatsNewSheet {
            theme: root.theme
            features: root.whatsNewFeatures
        }
    }

    // Esc closes the top page or sheet.
    Shortcut {
        sequence: "Escape"
        enabled: root.app.rootPages.length > 0 && root.app.shellShown && !root.receiptShown
                 && (root.app.sheets.count === 0 || root.pageOverSheets)
        onActivated: root.app.pop()
    }
}
