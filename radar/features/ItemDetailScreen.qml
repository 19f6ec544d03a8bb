import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// One advisory in full with the actions its status allows. Made afresh for every advisory
// shown; its load ends with it.
FocusScope {
    id: screen

    required property var pane
    required property string ulid
    // Where the snooze sheet sits.
    property Item sheetHost: null
    // Above the tabs it has a way back; beside the list it has none.
    property bool showBack: false
    readonly property var model: screenModel.model

    objectName: "item-detail"

    RadarScreenModel {
        id: screenModel
        pane: screen.pane
        kind: "detail"
        ulid: screen.ulid
    }

    SnoozeSheet {
        id: snoozeSheet
        host: screen.sheetHost
    }

    Loader {
        anchors.fill: parent
        active: !!screenModel.model
        focus: true
        sourceComponent: detailPage
    }

    Component {
        id: detailPage

        FocusScope {
            id: page

            readonly property var m: screenModel.model

            // Acknowledging, reopening or snoozing from the keys swaps the buttons: the new one
            // of the same action takes the keys, marked, else the first new one.
            property bool actionKeys: false
            property string actionKeysAt
            function act(key, keys) {
                if (m.busy)
                    return;
                actionKeysAt = key;
                if (key !== "detail-snooze")
                    actionKeys = keys;
                if (key === "detail-acknowledge")
                    m.acknowledge();
                else if (key === "detail-reopen")
                    m.reopen();
                else
                    snoozeSheet.ask(function (choice) {
                        if (!choice)
                            return;
                        // Snoozing swaps the buttons too, once the sheet has given the keys back.
                        page.actionKeys = keys;
                        page.m.snooze(choice.hours, choice.label);
                    });
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    Layout.leftMargin: screen.showBack ? 4 : 16
                    spacing: 4

                    ToolButton {
                        objectName: "detail-back"
                        visible: screen.showBack
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: "Back"
                        ToolTip.visible: hovered
                        ToolTip.text: "Back"
                        contentItem: RadarIcon {
                            implicitWidth: 22
                            implicitHeight: 22
                            name: "chevron-left"
                            color: RadarTheme.foreground
                        }
                        onClicked: screen.pane.pop()
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Advisory"
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                        font.bold: true
                        color: RadarTheme.foreground
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BusyIndicator {
                        objectName: "detail-spinner"
                        anchors.centerIn: parent
                        visible: !page.m.hasDetail && page.m.loading
                        running: visible
                    }
                    Text {
                        objectName: "detail-error"
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 480)
                        visible: !page.m.hasDetail && !page.m.loading && page.m.errorText.length > 0
                        text: page.m.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: RadarTheme.muted
                    }

                    Flickable {
                        id: list
                        objectName: "detail-list"
                        anchors.fill: parent
                        visible: page.m.hasDetail
                        clip: true
                        contentWidth: width
                        contentHeight: (body.item ? body.item.implicitHeight : 0) + 32
                        boundsBehavior: Flickable.DragOverBounds
                        ScrollBar.vertical: ScrollBar {}
                        onDragEnded: {
                            if (contentY < -72)
                                page.m.refresh();
                        }

                        // Keeps the focused control in view while Tab moves through the page.
                        function reveal(item) {
                            const top = item.mapToItem(list.contentItem, 0, 0).y;
                            if (top < contentY)
                                contentY = Math.max(0, top - 16);
                            else if (top + item.height > contentY + height)
                                contentY = Math.min(contentHeight - height, top + item.height - height + 16);
                        }

                        // Built only once there is a detail to show.
                        Loader {
                            id: body
                            x: 16
                            y: 8
                            width: list.width - 32
                            active: page.m.hasDetail
                            sourceComponent: DetailBody {
                                width: body.width
                                m: page.m
                                d: page.m.detail
                                onRevealed: item => list.reveal(item)
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    visible: page.m.hasDetail
                    color: RadarTheme.line
                }
                RowLayout {
                    objectName: "detail-actions"
                    visible: page.m.hasDetail
                    Layout.fillWidth: true
                    Layout.margins: 12
                    spacing: 10

                    Repeater {
                        model: page.m.actions
                        onItemAdded: (index, item) => {
                            if (page.actionKeys && (item.objectName === page.actionKeysAt
                                                    || index === 0 && page.m.actions.indexOf(page.actionKeysAt) < 0)) {
                                page.actionKeys = false;
                                item.forceActiveFocus(Qt.TabFocusReason);
                            }
                        }

                        delegate: RadarButton {
                            required property string modelData

                            objectName: modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: 52
                            filled: modelData === "detail-acknowledge"
                            enabled: !page.m.busy
                            focusPolicy: Qt.StrongFocus
                            text: modelData === "detail-acknowledge" ? "Acknowledge"
                                : modelData === "detail-snooze" ? "Snooze" : "Reopen"
                            onClicked: page.act(modelData, activeFocus)
                        }
                    }
                }
            }
        }
    }
}
