import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The settings page: account, discoverability and friends, sync, reminders, the theme
// (only outside the workspace), help and what's new, and sign-out (only alone).
FocusScope {
    id: screen
    required property var pane
    readonly property var model: pane.newSettings(screen)

    Keys.onEscapePressed: screen.model.back()

    // What a row shows: a tile, a title with an optional subtitle, and what ends it.
    component RowBody: RowLayout {
        id: body
        // The row's key, which names its title and subtitle.
        property string key: ""
        property string iconName: ""
        property color tone: NotesLook.accent
        property string title: ""
        property string subtitle: ""
        property color subtitleColor: NotesLook.muted
        property bool chevron: false
        property string trailingIcon: ""
        default property alias trailing: end.data
        spacing: 12
        IconTile {
            visible: body.iconName.length > 0
            iconName: body.iconName
            tone: body.tone
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: body.key + "-title"
                Layout.fillWidth: true
                text: body.title
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: NotesLook.foreground
                elide: Text.ElideRight
            }
            Text {
                objectName: body.key + "-subtitle"
                visible: body.subtitle.length > 0
                Layout.fillWidth: true
                text: body.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: body.subtitleColor
                wrapMode: Text.Wrap
            }
        }
        Row {
            id: end
            Layout.alignment: Qt.AlignVCenter
        }
        KitIcon {
            visible: body.chevron || body.trailingIcon.length > 0
            name: body.trailingIcon.length > 0 ? body.trailingIcon : "chevron-right"
            size: 16
            color: NotesLook.muted
            opacity: 0.7
        }
    }

    // One row of a section that acts: a click, Enter or Space runs it.
    component SettingsRow: ItemDelegate {
        id: row
        property string iconName: ""
        property color tone: NotesLook.accent
        property string title: ""
        property string subtitle: ""
        property color subtitleColor: NotesLook.muted
        property bool chevron: false
        property string trailingIcon: ""
        default property alias trailing: rowBody.trailing
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        contentItem: RowBody {
            id: rowBody
            key: row.objectName
            iconName: row.iconName
            tone: row.tone
            title: row.title
            subtitle: row.subtitle
            subtitleColor: row.subtitleColor
            chevron: row.chevron
            trailingIcon: row.trailingIcon
        }
    }

    LargeTitleScaffold {
        id: frame
        anchors.fill: parent
        focus: true
        key: "settings"
        title: "Settings"
        flickable: flick
        leading: IconButton {
            objectName: "page-back"
            iconName: "chevron-left"
            tip: "Back"
            onClicked: screen.model.back()
        }

        Flickable {
            id: flick
            objectName: "settings-list"
            anchors.fill: parent
            clip: true
            contentHeight: column.implicitHeight + 24
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                width: flick.width
                spacing: 8
                // Account
                GroupedSection {
                    Layout.fillWidth: true
                    RowLayout {
                        objectName: "account-header"
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 14
                        PersonAvatar {
                            objectName: "account-avatar"
                            size: 56
                            initials: screen.model.initials
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                objectName: "account-name"
                                Layout.fillWidth: true
                                text: screen.model.name
                                textFormat: Text.PlainText
                                font.pixelSize: 20
                                font.bold: true
                                color: NotesLook.foreground
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "account-handle"
                                visible: screen.model.hasUser
                                Layout.fillWidth: true
                                text: screen.model.handle
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                color: NotesLook.muted
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "account-id"
                                visible: screen.model.hasUser
                                text: "Zavrik ID"
                                font.pixelSize: 14
                                color: NotesLook.muted
                            }
                        }
                    }
                    SettingsRow {
                        objectName: "zavrik-id-account"
                        iconName: "person"
                        title: "Zavrik ID"
                        subtitle: "Password, email and signed-in devices"
                        trailingIcon: "open-in-new"
                        onClicked: screen.model.openAccount()
                    }
                }

                // Friends
                GroupedSection {
                    Layout.fillWidth: true
                    SettingsRow {
                        objectName: "discoverable-row"
                        iconName: "search"
                        title: "Discoverable"
                        subtitle: "Friends can find you by username or email"
                        enabled: screen.model.hasUser
                        onClicked: screen.model.setDiscoverable(!screen.model.discoverable)
                        Switch {
                            id: toggle
                            objectName: "discoverable"
                            enabled: screen.model.hasUser
                            checked: screen.model.discoverable
                            onToggled: {
                                const wanted = checked;
                                // The switch shows what the server accepted, not the tap.
                                checked = Qt.binding(() => screen.model.discoverable);
                                screen.model.setDiscoverable(wanted);
                            }
                        }
                    }
                    SettingsRow {
                        objectName: "friends"
                        iconName: "people"
                        title: "Friends"
                        chevron: true
                        onClicked: screen.model.openFriends()
                    }
                }

                // Sync
                GroupedSection {
                    Layout.fillWidth: true
                    title: "Sync"
                    footer: screen.model.syncFooter
                    // Only shows: its "Sync now" acts.
                    Control {
                        objectName: "sync-row"
                        Layout.fillWidth: true
                        horizontalPadding: 16
                        verticalPadding: 8
                        contentItem: RowBody {
                            key: "sync-row"
                            iconName: screen.model.syncIcon === "cloud-sync" ? "sync" : screen.model.syncIcon
                            tone: screen.model.syncError ? NotesLook.danger : NotesLook.tint("sky")
                            title: screen.model.syncTitle
                            subtitle: screen.model.syncSubtitle
                            subtitleColor: screen.model.syncError ? NotesLook.danger : NotesLook.muted
                            Button {
                                objectName: "sync-now"
                                text: "Sync now"
                                flat: true
                                enabled: screen.model.syncNowEnabled
                                onClicked: screen.model.syncNow()
                            }
                        }
                    }
                }

                // Reminders
                GroupedSection {
                    Layout.fillWidth: true
                    title: "Reminders"
                    SettingsRow {
                        objectName: "reminders-row"
                        iconName: "alarm"
                        tone: NotesLook.warning
                        title: "Notify on this device"
                        subtitle: "Alarms for task reminders, even offline"
                        onClicked: screen.model.setRemindersEnabled(!screen.model.remindersEnabled)
                        Switch {
                            id: reminders
                            objectName: "reminders-switch"
                            checked: screen.model.remindersEnabled
                            onToggled: {
                                const wanted = checked;
                                checked = Qt.binding(() => screen.model.remindersEnabled);
                                screen.model.setRemindersEnabled(wanted);
                            }
                        }
                    }
                }

                // Appearance
                GroupedSection {
                    objectName: "appearance-section"
                    visible: screen.model.showAppearance
                    Layout.fillWidth: true
                    title: "Appearance"
                    RowLayout {
                        objectName: "theme-mode"
                        Layout.fillWidth: true
                        Layout.margins: 12
                        spacing: 0
                        Repeater {
                            model: [
                                { value: 0, label: "Automatic" },
                                { value: 1, label: "Light" },
                                { value: 2, label: "Dark" }
                            ]
                            delegate: AbstractButton {
                                id: segment
                                required property var modelData
                                readonly property bool chosen: screen.model.themeMode === modelData.value
                                objectName: "theme-" + modelData.label.toLowerCase()
                                Layout.fillWidth: true
                                // Three equal segments.
                                Layout.preferredWidth: 1
                                implicitHeight: 36
                                text: modelData.label
                                focusPolicy: Qt.StrongFocus
                                onClicked: screen.model.setThemeMode(modelData.value)
                                background: Rectangle {
                                    radius: 10
                                    color: segment.chosen ? NotesLook.primary : "transparent"
                                    border.width: 1
                                    border.color: NotesLook.hairline
                                }
                                FocusMark {
                                    shape: segment.background
                                    radius: 10
                                }
                                contentItem: Text {
                                    text: segment.text
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font.pixelSize: 14
                                    color: segment.chosen ? NotesLook.primaryInk : NotesLook.foreground
                                }
                            }
                        }
                    }
                }

                // Help
                GroupedSection {
                    Layout.fillWidth: true
                    title: "Help"
                    SettingsRow {
                        objectName: "whats-new"
                        iconName: "sparkles"
                        title: "What's new"
                        chevron: true
                        onClicked: screen.model.openWhatsNew()
                    }
                    SettingsRow {
                        objectName: "help"
                        iconName: "help"
                        title: "How Zavrik Notes works"
                        chevron: true
                        onClicked: screen.model.openHelp()
                    }
                }

                // Sign out
                GroupedSection {
                    objectName: "sign-out-section"
                    visible: screen.model.showSignOut
                    Layout.fillWidth: true
                    footer: "Signing out removes your notes from this device. They stay in the cloud."
                    ItemDelegate {
                        objectName: "sign-out"
                        Layout.fillWidth: true
                        focusPolicy: Qt.StrongFocus
                        onClicked: screen.model.signOut()
                        contentItem: Text {
                            text: "Sign out"
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: NotesLook.danger
                        }
                    }
                }

                Text {
                    objectName: "settings-version"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    text: "Zavrik Notes · A Tarnwick app"
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 13
                    color: NotesLook.muted
                }
            }
        }
    }
}
