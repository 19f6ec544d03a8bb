import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Hub

// The settings section: the account, the apps' connections, sync, appearance and about.
// Every text comes from the page's model; the page lays them out and forwards clicks.
FocusScope {
    id: page
    objectName: "settings"

    // The shell's navigation: Help and the What's new links.
    property ShellNav nav: null

    SettingsModel {
        id: settingsModel
        objectName: "settings.model"
        hub: Hub
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            objectName: "settings.header"
            Layout.fillWidth: true
            title: "Settings"
        }

        ScrollView {
            id: scroll
            objectName: "settings.scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            focus: true

            FocusScope {
                width: scroll.availableWidth
                implicitHeight: column.implicitHeight + 32
                focus: true

                ColumnLayout {
                    id: column
                    x: Math.max(32, (parent.width - width) / 2)
                    width: Math.min(720, parent.width - 64)
                    spacing: 0

                    SectionTitle {
                        Layout.fillWidth: true
                        text: "Account"
                    }

                    GlassCard {
                        objectName: "settings.account"
                        Layout.fillWidth: true

                        RowLayout {
                            spacing: 14

                            Rectangle {
                                objectName: "settings.avatar"
                                implicitWidth: 44
                                implicitHeight: 44
                                radius: 22
                                color: HubTheme.accent

                                Text {
                                    objectName: "settings.avatar.letter"
                                    anchors.centerIn: parent
                                    text: settingsModel.avatarLetter
                                    textFormat: Text.PlainText
                                    font: PageKit.font(HubTheme.fontFamilies, 18, Font.DemiBold)
                                    color: HubTheme.accentForeground
                                }
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                Text {
                                    objectName: "settings.name"
                                    Layout.fillWidth: true
                                    text: settingsModel.displayName
                                    textFormat: Text.PlainText
                                    font: PageKit.font(HubTheme.fontFamilies, 15, Font.DemiBold)
                                    color: HubTheme.foreground
                                    elide: Text.ElideRight
                                }
                                Text {
                                    objectName: "settings.email"
                                    Layout.fillWidth: true
                                    text: settingsModel.email
                                    textFormat: Text.PlainText
                                    font: HubTheme.bodyMedium
                                    color: HubTheme.mutedForeground
                                    elide: Text.ElideRight
                                }
                            }

                            OutlinedButton {
                                objectName: "settings.signOut"
                                text: "Sign out"
                                focus: true
                                enabled: !settingsModel.signingOut
                                onClicked: settingsModel.signOut(page)

                                BusyIndicator {
                                    objectName: "settings.signOut.busy"
                                    anchors.centerIn: parent
                                    width: 22
                                    height: 22
                                    running: settingsModel.signingOut
                                    visible: running
                                }
                            }
                        }
                    }

                    GlassCard {
                        objectName: "settings.zavrikId"
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        activeFocusOnTab: true
                        tapAction: () => settingsModel.openAccount()
                        Accessible.name: "Zavrik ID"
                        Keys.onSpacePressed: settingsModel.openAccount()
                        Keys.onReturnPressed: settingsModel.openAccount()
                        Keys.onEnterPressed: settingsModel.openAccount()

                        RowLayout {
                            spacing: 14

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                Text {
                                    Layout.fillWidth: true
                                    text: "Zavrik ID"
                                    textFormat: Text.PlainText
                                    font: PageKit.font(HubTheme.fontFamilies, 15, Font.DemiBold)
                                    color: HubTheme.foreground
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: "Password, email and signed-in devices"
                                    textFormat: Text.PlainText
                                    font: HubTheme.bodyMedium
                                    color: HubTheme.mutedForeground
                                    wrapMode: Text.Wrap
                                }
                            }

                            HubIcon {
                                name: "open-in-new"
                                size: 18
                                color: HubTheme.mutedForeground
                            }
                        }
                    }

                    SectionTitle {
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        text: "Apps"
                    }

                    GlassCard {
                        objectName: "settings.apps"
                        Layout.fillWidth: true
                        leftPadding: 0
                        rightPadding: 0
                        topPadding: 8
                        bottomPadding: 8

                        ColumnLayout {
                            spacing: 0

                            Repeater {
                                model: settingsModel.apps

                                delegate: ColumnLayout {
                                    id: appRow

                                    required property var modelData
                                    required property int index

                                    Layout.fillWidth: true
                                    spacing: 0

                                    Rectangle {
                                        objectName: "settings.divider." + appRow.index
                                        visible: appRow.index > 0
                                        Layout.fillWidth: true
                                        Layout.leftMargin: 20
                                        Layout.rightMargin: 20
                                        Layout.preferredHeight: 1
                                        color: HubTheme.line
                                    }

                                    RowLayout {
                                        objectName: "settings.app." + appRow.modelData.app
                                        Layout.fillWidth: true
                                        Layout.leftMargin: 20
                                        Layout.rightMargin: 20
                                        Layout.topMargin: 10
                                        Layout.bottomMargin: 10
                                        spacing: 12

                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 2

                                            Text {
                                                objectName: "settings.app." + appRow.modelData.app + ".title"
                                                Layout.fillWidth: true
                                                text: appRow.modelData.title
                                                textFormat: Text.PlainText
                                                font: PageKit.font(HubTheme.fontFamilies, 15, Font.Medium)
                                                color: HubTheme.foreground
                                            }
                                            Text {
                                                objectName: "settings.app." + appRow.modelData.app + ".detail"
                                                Layout.fillWidth: true
                                                text: appRow.modelData.detail
                                                textFormat: Text.PlainText
                                                font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
                                                color: HubTheme.mutedForeground
                                                // A failure or an unreadable file is said whole.
                                                wrapMode: Text.Wrap
                                            }
                                        }

                                        StatusDot {
                                            objectName: "settings.connected." + appRow.modelData.app
                                            visible: appRow.modelData.connected
                                            color: HubTheme.success
                                            label: "Connected"
                                        }

                                        FilledButton {
                                            objectName: "settings.reconnect." + appRow.modelData.app
                                            visible: !appRow.modelData.connected
                                            text: "Reconnect"
                                            onClicked: PageKit.showReconnect(page, appRow.modelData.app)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 14
                        spacing: 12

                        Text {
                            objectName: "settings.pending"
                            Layout.fillWidth: true
                            text: settingsModel.pendingLine
                            textFormat: Text.PlainText
                            font: HubTheme.bodyMedium
                            color: HubTheme.mutedForeground
                            wrapMode: Text.Wrap
                        }

                        TextButton {
                            objectName: "settings.syncNow"
                            iconName: "sync"
                            text: settingsModel.syncLabel
                            enabled: !settingsModel.syncing
                            onClicked: settingsModel.syncNow()
                        }
                    }

                    Repeater {
                        model: settingsModel.rejected

                        delegate: StatusDot {
                            required property string modelData
                            required property int index

                            objectName: "settings.rejected." + index
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            color: HubTheme.warning
                            label: modelData
                        }
                    }

                    SectionTitle {
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        text: "Appearance"
                    }

                    SegmentedChoice {
                        objectName: "settings.appearance"
                        options: [
                            { key: "system", label: "System", value: "system" },
                            { key: "light", label: "Light", value: "light" },
                            { key: "dark", label: "Dark", value: "dark" }
                        ]
                        current: settingsModel.themeMode
                        onChosen: value => settingsModel.setThemeMode(value)
                    }

                    SectionTitle {
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        text: "About"
                    }

                    GlassCard {
                        objectName: "settings.about"
                        Layout.fillWidth: true

                        ColumnLayout {
                            spacing: 4

                            Text {
                                objectName: "settings.version"
                                Layout.fillWidth: true
                                text: settingsModel.versionTitle
                                textFormat: Text.PlainText
                                font: PageKit.font(HubTheme.fontFamilies, 15, Font.DemiBold)
                                color: HubTheme.foreground
                            }
                            Text {
                                Layout.fillWidth: true
                                text: ""
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: HubTheme.mutedForeground
                            }
                            Text {
                                objectName: "settings.updateStatus"
                                Layout.fillWidth: true
                                text: settingsModel.updateStatus
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: HubTheme.mutedForeground
                                wrapMode: Text.Wrap
                            }

                            Flow {
                                Layout.fillWidth: true
                                Layout.topMargin: 10
                                spacing: 8

                                OutlinedButton {
                                    objectName: "settings.whatsNew"
                                    text: "What's new"
                                    onClicked: settingsModel.showWhatsNew(page, page.nav)
                                }
                                OutlinedButton {
                                    objectName: "settings.help"
                                    text: "Help"
                                    onClicked: {
                                        if (page.nav)
                                            page.nav.go("help");
                                    }
                                }
                                OutlinedButton {
                                    objectName: "settings.checkUpdates"
                                    text: "Check for updates"
                                    onClicked: settingsModel.checkForUpdates()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
