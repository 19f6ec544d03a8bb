import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar
import Zavrik.Kit

// Radar's Settings tab: alert settings saved on the server as they change, the sources
// with their health, where push alerts go and the account.
FocusScope {
    id: screen

    required property var pane
    property Item sheetHost: null

    objectName: "settings-screen"

    // F5 and the drag both land here.
    function refresh() {
        if (screenModel.model)
            screenModel.model.refresh();
    }

    RadarScreenModel {
        id: screenModel
        pane: screen.pane
        kind: "settings"
    }

    TimePicker {
        id: timePicker
        parent: screen.sheetHost ? screen.sheetHost : screen
        ink: RadarTheme.foreground
        mutedInk: RadarTheme.muted
        panelColor: RadarTheme.surface
        lineColor: RadarTheme.line
        accent: RadarTheme.primary
    }

    Loader {
        anchors.fill: parent
        active: !!screenModel.model
        focus: true
        sourceComponent: FocusScope {
            id: page

            readonly property var m: screenModel.model

            function pick(start) {
                timePicker.askTime(m.pickerHour(start), m.pickerMinute(start), function (time) {
                    if (time.length > 0)
                        page.m.setQuietTime(start, time);
                });
            }

            function statusColour(status) {
                // ok, error, needs key, disabled
                return [RadarTheme.ok, RadarTheme.critical, RadarTheme.headsUp, RadarTheme.muted][status];
            }

            Dialog {
                id: signOutDialog
                objectName: "sign-out-dialog"
                parent: screen.sheetHost ? screen.sheetHost : Overlay.overlay
                x: parent ? (parent.width - width) / 2 : 0
                y: parent ? (parent.height - height) / 2 : 0
                width: 380
                modal: true
                focus: true
                title: "Sign out?"
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                onAccepted: page.m.signOut()
                background: Rectangle {
                    color: RadarTheme.surface
                    radius: 18
                }
                header: Text {
                    leftPadding: 24
                    topPadding: 20
                    text: signOutDialog.title
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.bold: true
                    color: RadarTheme.foreground
                }
                contentItem: Text {
                    text: "This device stops receiving alerts until you sign in again."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: RadarTheme.foreground
                }
                footer: RowLayout {
                    spacing: 8
                    Item {
                        Layout.fillWidth: true
                    }
                    RadarButton {
                        objectName: "sign-out-cancel"
                        Layout.bottomMargin: 16
                        filled: false
                        text: "Cancel"
                        onClicked: signOutDialog.reject()
                    }
                    RadarButton {
                        objectName: "sign-out-confirm"
                        Layout.bottomMargin: 16
                        Layout.rightMargin: 16
                        text: "Sign out"
                        onClicked: signOutDialog.accept()
                    }
                }
            }

            component CardError: RowLayout {
                property string text
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12
                RadarIcon {
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    name: "cloud-off"
                    color: RadarTheme.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: parent.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: RadarTheme.muted
                }
            }

            Flickable {
                id: list
                objectName: "settings-list"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: column.implicitHeight + 32
                boundsBehavior: Flickable.DragOverBounds
                ScrollBar.vertical: ScrollBar {}
                onDragEnded: {
                    if (contentY < -72)
                        page.m.refresh();
                }

                ColumnLayout {
                    id: column
                    x: 16
                    width: list.width - 32
                    spacing: 8

                    Text {
                        Layout.preferredHeight: 56
                        verticalAlignment: Text.AlignVCenter
                        text: "Settings"
                        textFormat: Text.PlainText
                        font.pixelSize: 22
                        font.bold: true
                        color: RadarTheme.foreground
                    }

                    SectionHeading {
                        text: "Alerts"
                    }
                    RadarCard {
                        objectName: "alerts-card"
                        Layout.fillWidth: true

                        BusyIndicator {
                            Layout.alignment: Qt.AlignHCenter
                            visible: !page.m.hasSettings && page.m.settingsLoading
                            running: visible
                        }
                        CardError {
                            objectName: "settings-error"
                            visible: !page.m.settingsLoading && text.length > 0
                            text: page.m.settingsError
                        }

                        RadarInfoRow {
                            id: quietRow
                            objectName: "quiet-row"
                            visible: page.m.hasSettings
                            leadingIcon: "timer"
                            text: "Quiet hours"
                            subtitle: "Hold alerts during these hours"
                            rightPadding: 64
                            Switch {
                                objectName: "quiet-toggle"
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                checked: page.m.quietOn
                                focusPolicy: Qt.StrongFocus
                                Accessible.name: "Quiet hours"
                                onToggled: {
                                    page.m.setQuiet(checked);
                                    // The model decides from here on.
                                    checked = Qt.binding(() => page.m.quietOn);
                                }
                            }
                        }
                        RadarRow {
                            objectName: "quiet-from"
                            visible: page.m.hasSettings && page.m.quietOn
                            leftPadding: 52
                            text: "From"
                            trailingText: page.m.quietStart
                            trailingColor: RadarTheme.foreground
                            trailingBold: true
                            onClicked: page.pick(true)
                        }
                        RadarRow {
                            objectName: "quiet-to"
                            visible: page.m.hasSettings && page.m.quietOn
                            leftPadding: 52
                            text: "To"
                            trailingText: page.m.quietEnd
                            trailingColor: RadarTheme.foreground
                            trailingBold: true
                            onClicked: page.pick(false)
                        }
                        RadarInfoRow {
                            objectName: "timezone-row"
                            visible: page.m.hasSettings
                            leadingIcon: "globe"
                            text: "Time zone"
                            trailingText: page.m.timezone
                        }
                        RadarInfoRow {
                            objectName: "cap-row"
                            visible: page.m.hasSettings
                            leadingIcon: "stopwatch"
                            text: "Daily alert limit"
                            subtitle: "Most push alerts per day"
                            rightPadding: 140
                            Row {
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                ToolButton {
                                    objectName: "cap-minus"
                                    text: "\u2212"
                                    enabled: page.m.dailyCap > 1
                                    focusPolicy: Qt.StrongFocus
                                    Accessible.name: "Fewer alerts"
                                    onClicked: page.m.stepCap(-1)
                                }
                                Text {
                                    objectName: "cap-value"
                                    width: 36
                                    anchors.verticalCenter: parent.verticalCenter
                                    horizontalAlignment: Text.AlignHCenter
                                    text: page.m.dailyCap
                                    textFormat: Text.PlainText
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: RadarTheme.foreground
                                }
                                ToolButton {
                                    objectName: "cap-plus"
                                    text: "+"
                                    enabled: page.m.dailyCap < 100
                                    focusPolicy: Qt.StrongFocus
                                    Accessible.name: "More alerts"
                                    onClicked: page.m.stepCap(1)
                                }
                            }
                        }
                    }
                    Text {
                        objectName: "push-status"
                        Layout.fillWidth: true
                        text: page.m.pushStatus
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: RadarTheme.muted
                    }

                    SectionHeading {
                        text: "Sources"
                    }
                    RadarCard {
                        objectName: "sources-card"
                        Layout.fillWidth: true

                        BusyIndicator {
                            Layout.alignment: Qt.AlignHCenter
                            visible: page.m.sourcesLoading && page.m.sources.length === 0
                                     && page.m.sourcesError.length === 0
                            running: visible
                        }
                        CardError {
                            objectName: "sources-error"
                            visible: !page.m.sourcesLoading && text.length > 0
                            text: page.m.sourcesError
                        }
                        RadarInfoRow {
                            objectName: "sources-empty"
                            visible: !page.m.sourcesLoading && page.m.sourcesError.length === 0
                                     && page.m.sources.length === 0
                            text: "No sources configured"
                        }
                        Repeater {
                            model: page.m.sources
                            delegate: RadarInfoRow {
                                required property var modelData
                                required property int index
                                objectName: "source-row-" + index
                                mark: page.statusColour(modelData.status)
                                text: modelData.name
                                subtitle: modelData.subtitle
                                subtitleLines: 2
                                trailingText: modelData.label
                                trailingBold: true
                                trailingColor: page.statusColour(modelData.status)
                            }
                        }
                    }

                    SectionHeading {
                        text: "Account"
                    }
                    RadarCard {
                        objectName: "account-card"
                        Layout.fillWidth: true

                        RadarInfoRow {
                            objectName: "account-user"
                            visible: page.m.hasUser
                            leadingIcon: "person"
                            text: page.m.userTitle
                            subtitle: page.m.userSubtitle
                        }
                        RadarRow {
                            objectName: "sign-out"
                            visible: !page.m.embedded
                            leadingIcon: "lock"
                            iconColor: RadarTheme.critical
                            text: "Sign out"
                            contentItem: RowLayout {
                                spacing: 12
                                RadarIcon {
                                    Layout.preferredWidth: 20
                                    Layout.preferredHeight: 20
                                    name: "lock"
                                    color: RadarTheme.critical
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: "Sign out"
                                    textFormat: Text.PlainText
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: RadarTheme.critical
                                }
                            }
                            onClicked: signOutDialog.open()
                        }
                    }
                }
            }
        }
    }
}
