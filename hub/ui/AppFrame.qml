import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit
// Qualified: the apps name their own screens like the workspace's (SettingsScreen, HomeShell).
import Zavrik.Radar as Radar
import Zavrik.Budget as Budget
import Zavrik.Notes as Notes

// Every section but Home: a header with the Home button, the section's title, the update
// button and one switch icon per other visible app, and the section's view below it.
Item {
    id: frame
    objectName: "frame"

    required property ShellModel shell

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 12
            spacing: 0

            T.Button {
                id: homeButton
                objectName: "frame.home"
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: Math.max(HubTheme.buttonHeight, implicitContentHeight + topPadding + bottomPadding)
                leftPadding: 12
                rightPadding: 12
                hoverEnabled: true
                text: "Home"
                Accessible.name: text
                onClicked: frame.shell.go("home")

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                contentItem: Row {
                    spacing: 8

                    HubIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "apps"
                        size: 20
                        color: HubTheme.textButtonText
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: homeButton.text
                        textFormat: Text.PlainText
                        font: PageKit.asTyped(HubTheme.buttonFont)
                        color: HubTheme.textButtonText
                    }
                }

                FocusMark {
                    radius: HubTheme.controlRadius
                }

                background: Ripple {
                    implicitHeight: HubTheme.buttonHeight
                    clipRadius: HubTheme.controlRadius
                    pressed: homeButton.pressed
                    anchor: homeButton
                    active: homeButton.down || homeButton.hovered
                    color: Qt.rgba(HubTheme.primary.r, HubTheme.primary.g, HubTheme.primary.b, 0.12)
                }
            }

            Rectangle {
                objectName: "frame.rule"
                Layout.leftMargin: 6
                Layout.rightMargin: 14
                Layout.preferredWidth: 1
                Layout.preferredHeight: 22
                color: HubTheme.line
            }

            AppBadge {
                objectName: "frame.badge"
                Layout.rightMargin: 10
                visible: frame.shell.frameApp.length > 0
                icon: frame.shell.frameIcon
                tint: frame.shell.frameTint
            }

            Text {
                objectName: "frame.title"
                text: frame.shell.title
                textFormat: Text.PlainText
                font: HubTheme.titleMedium
                color: HubTheme.foreground
            }

            Item {
                Layout.fillWidth: true
            }

            UpdatePill {}

            Item {
                Layout.preferredWidth: 8
            }

            Repeater {
                model: frame.shell.switchApps

                delegate: T.AbstractButton {
                    id: switchIcon

                    required property string name
                    required property string label
                    required property string iconName
                    required property color tint
                    required property bool needsSignIn
                    required property string toolTip

                    objectName: "frame.switch." + name
                    implicitWidth: 28 + 12
                    implicitHeight: 28 + 12
                    padding: 6
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: label
                    onClicked: frame.shell.open(name)

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }

                    FocusMark {
                        radius: 10
                        outset: 0
                    }

                    background: Ripple {
                        clipRadius: 10
                        pressed: switchIcon.pressed
                        anchor: switchIcon
                        active: switchIcon.down || switchIcon.hovered
                        color: Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.08)
                    }

                    contentItem: Item {
                        AppBadge {
                            id: badge
                            anchors.centerIn: parent
                            icon: switchIcon.iconName
                            tint: switchIcon.tint

                            Rectangle {
                                objectName: "frame.switch." + switchIcon.name + ".dot"
                                visible: switchIcon.needsSignIn
                                x: badge.width - width + 3
                                y: -3
                                width: 10
                                height: 10
                                radius: 5
                                color: HubTheme.warning
                                border.width: 1.5
                                border.color: HubTheme.background
                            }
                        }
                    }

                    HubToolTip {
                        text: switchIcon.toolTip
                        visible: switchIcon.hovered
                    }
                }
            }
        }

        // The section's own view, from the section table; sections whose pages are not
        // there yet stay empty. Notes and Tasks share one pane, kept while switching.
        Loader {
            id: sectionView
            objectName: "frame.content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true
            sourceComponent: frame.sectionViews[frame.shell.section] ?? null
        }
    }

    // Leaving a section closes its view: the shell asks first while a form is open there.
    Binding {
        target: frame.shell
        property: "formOpen"
        value: sectionView.item !== null && sectionView.item.formOpen === true
    }

    // Notes over a file that cannot be read would be an empty pane: it says why instead.
    AppDataProblem {
        id: notesData
        hub: Hub
        app: "notes"
    }
    readonly property Component notesView: notesData.shown ? notesDataPage : Hub.notesEmbed ? notesEmbedPane : notesPane

    readonly property var sectionViews: ({
        "notes": frame.notesView,
        "tasks": frame.notesView,
        "focus": focusView,
        "radar": radarPane,
        // Workspace pages and the budget pane: see the block at the end.
        "budget": Hub.budgetEmbed ? budgetPane : budgetPage,
        "help": helpPage,
        "settings": settingsPage
    })

    // Radar's pane, keyed by the workspace's radar controller: a new controller gets a new
    // pane, the same one keeps it. Radar takes the workspace's current look as plain colours.
    Component {
        id: radarPane
        FocusScope {
            Repeater {
                model: Hub.radarEmbed ? [Hub.radarEmbed] : []
                delegate: Radar.RadarEmbedded {
                    required property var modelData
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    focus: true
                    controller: modelData
                    look: ({
                        "background": HubTheme.background,
                        "surface": HubTheme.surface,
                        "foreground": HubTheme.foreground,
                        "primary": HubTheme.primary,
                        "onPrimary": HubTheme.primaryForeground,
                        "line": HubTheme.line,
                        "dark": HubTheme.dark
                    })
                }
            }
        }
    }

    // The notes app of the workspace's notes controller, keyed by it; Notes and Tasks show
    // the same pane, on its own Tasks tab for the Tasks section.
    Component {
        id: notesEmbedPane
        FocusScope {
            Repeater {
                model: Hub.notesEmbed ? [Hub.notesEmbed] : []
                delegate: Notes.NotesEmbedded {
                    id: notesEmbedded
                    required property var modelData
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    focus: true
                    controller: modelData
                    tasks: frame.shell.section === "tasks"
                    lightTheme: HubTheme.lightLook
                    darkTheme: HubTheme.darkLook
                    themeMode: HubTheme.dark ? 2 : 1
                    onReconnectRequested: PageKit.showReconnect(notesEmbedded, "notes")
                }
            }
        }
    }

    Component {
        id: notesDataPage
        Item {
            EmptyState {
                objectName: "notes.dataProblem"
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 520)
                icon: "priority"
                title: notesData.title
                message: notesData.message
            }
        }
    }

    // Without the notes app running, the workspace's own notes and tasks pages.
    Component {
        id: notesPane
        NotesApp {
            tasks: frame.shell.section === "tasks"
            onChoose: tasks => frame.shell.go(tasks ? "tasks" : "notes")
        }
    }

    Component {
        id: focusView
        FocusApp {
            helpHandler: topic => frame.shell.openHelp(topic)
        }
    }

    // ---- Settings, Help and the budget pane ----

    Component {
        id: settingsPage
        SettingsScreen {
            nav: frame.shell.nav
        }
    }

    Component {
        id: helpPage
        HelpScreen {
            topic: frame.shell.helpTopic
            onTopicChosen: slug => frame.shell.openHelp(slug)
        }
    }

    // Without the budget app running, the workspace's own budget page.
    Component {
        id: budgetPage
        BudgetScreen {}
    }

    // Keyed by the controller: a new one makes a new pane.
    Component {
        id: budgetPane
        Loader {
            id: budgetKey
            property QtObject controller: Hub.budgetEmbed
            readonly property bool formOpen: item !== null && item.formOpen
            sourceComponent: null
            onControllerChanged: {
                sourceComponent = null;
                if (controller)
                    sourceComponent = budgetHost;
            }
            Component.onCompleted: sourceComponent = controller ? budgetHost : null

            Component {
                id: budgetHost
                BudgetHost {
                    id: host
                    objectName: "budget.host"
                    controller: budgetKey.controller
                    readonly property bool formOpen: screens.formOpen

                    // The budget app's screens, over the app the host started.
                    Budget.BudgetEmbedded {
                        id: screens
                        anchors.fill: parent
                        focus: true
                        visible: host.pane !== null
                        pane: host.pane
                        lightTheme: HubTheme.lightLook
                        darkTheme: HubTheme.darkLook
                        themeMode: HubTheme.dark ? 2 : 1
                    }
                }
            }
        }
    }
    // ---- end of Settings, Help and the budget pane ----
}
