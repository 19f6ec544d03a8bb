import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar
import Zavrik.Kit

// The standalone app's greeting: the tour or what changed. Its version is stored before it
// opens, so closing it in any way counts as seen.
Popup {
    id: sheet

    // title, subtitle, points (icon, colour, title, text)
    property var content: ({})
    property Item host: null

    objectName: "whats-new-sheet"
    parent: host ? host : Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 400
    height: parent ? Math.min(parent.height, implicitHeight) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function show(content) {
        sheet.content = content;
        open();
        // As Tab gives it: the button shows its focus mark.
        ok.forceActiveFocus(Qt.TabFocusReason);
    }

    function colourOf(name) {
        return name === "critical" ? RadarTheme.critical : name === "ok" ? RadarTheme.ok
             : name === "headsUp" ? RadarTheme.headsUp : RadarTheme.important;
    }

    function iconOf(name) {
        // The nearest of the module's icons.
        const icons = { "priority": "priority", "swipe-right": "check-circle", "swipe-left": "timer",
                        "summary": "list-task", "done-all": "checklist", "new": "sparkles", "bell": "update" };
        return icons[name] || "shield";
    }

    background: Rectangle {
        color: RadarTheme.surface
        radius: 18
    }

    contentItem: ColumnLayout {
        spacing: 0

        // While open, Tab and Shift+Tab stay inside and Escape (the popup's own) closes it.
        FocusTrap {
            active: sheet.opened
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: points.implicitHeight + 48
            contentWidth: width
            contentHeight: points.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            ColumnLayout {
                id: points
                x: 24
                y: 24
                width: flick.width - 48
                spacing: 14

                Text {
                    objectName: "whats-new-title"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: sheet.content.title || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 24
                    font.weight: Font.ExtraBold
                    color: RadarTheme.foreground
                }
                Text {
                    objectName: "whats-new-subtitle"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: sheet.content.subtitle || ""
                    textFormat: Text.PlainText
                    color: RadarTheme.muted
                }
                Repeater {
                    objectName: "whats-new-points"
                    model: sheet.content.points || []
                    delegate: RowLayout {
                        required property var modelData
                        required property int index
                        objectName: "whats-new-point-" + index
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        spacing: 14

                        RadarIcon {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            name: sheet.iconOf(modelData.icon)
                            color: sheet.colourOf(modelData.colour)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: modelData.title
                                textFormat: Text.PlainText
                                font.bold: true
                                color: RadarTheme.foreground
                            }
                            Text {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: modelData.text
                                textFormat: Text.PlainText
                                color: RadarTheme.muted
                            }
                        }
                    }
                }
            }
        }
        RadarButton {
            id: ok
            objectName: "whats-new-ok"
            Layout.fillWidth: true
            Layout.margins: 20
            focusPolicy: Qt.StrongFocus
            text: "Got it"
            onClicked: sheet.close()
        }
    }
}
