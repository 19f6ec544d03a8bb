import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The budget app's settings: the account, the sync row, the ledger settings, the theme
// choice, help, the legal pages, and sign-out and account deletion. Groups the workspace
// takes over (appearance, the account) are left out when embedded.
LargeTitlePage {
    id: page

    required property BudgetAppModel app
    property SnackHost snackHost: null
    property bool wide: false
    property var entry: ({})
    // The frame that shows "What's new" (BudgetApp).
    property var frame: null
    readonly property alias model: settings

    objectName: "settings"
    title: "Settings"
    leading: backButton

    SettingsModel {
        id: settings
        app: page.app
        snackHost: page.snackHost
    }

    function colourOf(role) {
        switch (role) {
        case "income":
            return page.theme.income;
        case "primary":
            return page.theme.primary;
        case "expense":
            return page.theme.expense;
        case "transfer":
            return page.theme.transfer;
        default:
            return page.theme.muted;
        }
    }

    Component {
        id: backButton
        BarButton {
            objectName: "settings-back"
            theme: page.theme
            iconName: "chevron-left"
            toolTip: "Back"
            onPressedAction: page.app.pop()
        }
    }
    Component {
        id: linkOut
        BudgetIcon {
            implicitWidth: 16
            implicitHeight: 16
            name: "open-in-new"
            color: page.theme.muted
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.maximumWidth: 720
        Layout.alignment: Qt.AlignHCenter
        spacing: 22

        InsetGroup {
            Layout.fillWidth: true
            theme: page.theme
            dividerIndent: 60
            GroupRow {
                objectName: "settings-account"
                theme: page.theme
                title: settings.accountName
                subtitle: settings.accountSubtitle
                leading: Component {
                    Rectangle {
                        implicitWidth: 52
                        implicitHeight: 52
                        radius: 26
                        color: Qt.rgba(page.theme.primary.r, page.theme.primary.g, page.theme.primary.b, 0.15)
                        Text {
                            objectName: "settings-initials"
                            anchors.centerIn: parent
                            text: settings.initials
                            textFormat: Text.PlainText
                            font.pixelSize: 18
                            font.bold: true
                            color: page.theme.primary
                        }
                    }
                }
            }
            GroupRow {
                objectName: "settings-zavrik-id"
                theme: page.theme
                title: "Zavrik ID"
                subtitle: "Password, email and signed-in devices"
                tappable: true
                trailing: linkOut
                leading: Component {
                    IconSquare {
                        size: 30
                        color: page.theme.primary
                        iconName: "person"
                    }
                }
                onClicked: settings.openLink("zavrik-id")
            }
        }

        InsetGroup {
            Layout.fillWidth: true
            theme: page.theme
            dividerIndent: 60
            footer: settings.syncFooter
            GroupRow {
                objectName: "settings-sync"
                theme: page.theme
                title: settings.syncTitle
                subtitle: settings.syncSubtitle
                leading: Component {
                    IconSquare {
                        objectName: "settings-sync-icon"
                        size: 30
                        color: page.colourOf(settings.syncColour)
                        iconName: settings.syncIcon
                    }
                }
                trailing: Component {
                    Button {
                        objectName: "settings-sync-now"
                        flat: true
                        text: "Sync now"
                        enabled: settings.canSync
                        onClicked: settings.syncNow()
                    }
                }
            }
        }

        InsetGroup {
            Layout.fillWidth: true
            theme: page.theme
            header: "Ledger"
            dividerIndent: 60
            GroupRow {
                objectName: "settings-categories"
                theme: page.theme
                title: "Categories"
                chevron: true
                tappable: true
                leading: Component {
                    IconSquare {
                        size: 30
                        color: page.theme.transfer
                        iconName: "apps"
                    }
                }
                onClicked: page.app.push("/settings/categories")
            }
            GroupRow {
                objectName: "settings-currency"
                theme: page.theme
                title: "Currency"
                value: settings.currency
                chevron: true
                tappable: true
                leading: Component {
                    IconSquare {
                        size: 30
                        color: page.theme.income
                        iconName: "cash"
                    }
                }
                onClicked: settings.pickCurrency(currencySheet)
            }
            GroupRow {
                objectName: "settings-ai"
                theme: page.theme
                title: "AI"
                chevron: true
                tappable: true
                leading: Component {
                    IconSquare {
                        size: 30
                        color: page.theme.primary
                        iconName: "sparkles"
                    }
                }
                onClicked: page.app.push("/settings/ai")
            }
        }

        InsetGroup {
            objectName: "settings-appearance-group"
            visible: settings.showAppearance
            Layout.fillWidth: true
            theme: page.theme
            header: "Appearance"
            SlidingSegments {
                objectName: "settings-appearance"
                Layout.fillWidth: true
                Layout.margins: 8
                theme: page.theme
                selected: settings.themeMode
                segments: [{ value: 0, label: "Automatic" }, { value: 1, label: "Light" }, { value: 2, label: "Dark" }]
                onChanged: value => settings.setThemeMode(value)
            }
        }

        InsetGroup {
            Layout.fillWidth: true
            theme: page.theme
            header: "Help"
            dividerIndent: 60
            GroupRow {
                objectName: "settings-help"
                theme: page.theme
                title: "Help"
                chevron: true
                tappable: true
                leading: Component {
                    IconSquare {
                        size: 30
                        color: page.theme.transfer
                        iconName: "help"
                    }
                }
                onClicked: page.app.push("/settings/help")
            }
            GroupRow {
                objectName: "settings-whats-new"
                theme: page.theme
                title: "What's new"
                chevron: true
                tappable: true
                leading: Component {
                    IconSquare {
                        size: 30
                        color: page.theme.expense
                        iconName: "gift"
                    }
                }
                onClicked: {
                    if (page.frame)
                        page.frame.showWhatsNew(BudgetHelp.allFeatures);
                }
            }
        }

        InsetGroup {
            Layout.fillWidth: true
            theme: page.theme
            header: "Privacy"
            dividerIndent: 60
            GroupRow {
                objectName: "settings-privacy"
                theme: page.theme
                title: "Privacy policy"
                tappable: true
                trailing: linkOut
                leading: Component {
                    IconSquare {
                        size: 30
                        color: page.theme.muted
                        iconName: "hand"
                    }
                }
                onClicked: settings.openLink("privacy")
            }
            GroupRow {
                objectName: "settings-terms"
                theme: page.theme
                title: "Terms of use"
                tappable: true
                trailing: linkOut
                leading: Component {
                    IconSquare {
                        size: 30
                        color: page.theme.muted
                        iconName: "document"
                    }
                }
                onClicked: settings.openLink("terms")
            }
        }

        InsetGroup {
            objectName: "settings-account-group"
            visible: settings.showAccount
            Layout.fillWidth: true
            theme: page.theme
            header: "Account"
            footer: "Deleting removes your Zavrik Budget data on every device. Your Zavrik ID stays."
            GroupRow {
                objectName: "settings-sign-out"
                theme: page.theme
                title: "Sign out"
                subtitle: "Your ledger leaves this device and stays in the cloud."
                destructive: true
                tappable: true
                onClicked: settings.signOut(signOutDialog)
            }
            GroupRow {
                objectName: "settings-delete-account"
                theme: page.theme
                title: "Delete my account and data"
                destructive: true
                tappable: true
                enabled: settings.signedIn
                opacity: enabled ? 1 : 0.45
                onClicked: settings.deleteAccount(deleteFirst, deleteSecond)
            }
        }
    }

    Component {
        id: currencySheet
        CurrencySheet {
            theme: page.theme
            selected: settings.currency
        }
    }
    Component {
        id: signOutDialog
        SettingsDialog {
            theme: page.theme
            title: "Sign out?"
            text: settings.signOutText
            confirmLabel: settings.signOutAction
            cancelName: "sign-out-cancel"
            confirmName: "sign-out-confirm"
        }
    }
    Component {
        id: deleteFirst
        SettingsDialog {
            theme: page.theme
            title: "Delete your account and data?"
            text: settings.deleteText
            confirmLabel: "Continue"
            destructive: false
            cancelName: "delete-cancel"
            confirmName: "delete-continue"
        }
    }
    Component {
        id: deleteSecond
        SettingsDialog {
            theme: page.theme
            title: "Delete permanently?"
            text: "Your Zavrik Budget data will be deleted now. You will be signed out."
            cancelLabel: "Keep my data"
            confirmLabel: "Delete everything"
            cancelName: "delete-keep"
            confirmName: "delete-confirm"
        }
    }
}
