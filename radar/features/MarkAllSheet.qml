import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar
import Zavrik.Kit

// Explains what marking everything as seen does and asks; any close but "Mark as seen"
// answers false.
Popup {
    id: sheet

    required property var page
    property bool _answered: false

    // The item it sits on, normally the Radar pane; the window's overlay without one.
    property Item host: null

    objectName: "mark-all-popup"
    parent: host ? host : Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 400
    x: parent ? (parent.width - width) / 2 : 0
    // From the height its texts ask for, not the height the popup's positioner gives it: a y
    // that follows that height moves the popup while it is being placed, which places it
    // again, without end.
    y: parent ? parent.height - implicitHeight : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function ask() {
        _answered = false;
        open();
    }

    function _answer(confirmed) {
        if (_answered)
            return;
        _answered = true;
        close();
        page.answerMarkAll(confirmed);
    }

    onClosed: _answer(false)

    background: Rectangle {
        color: RadarTheme.surface
        radius: 18
    }

    // A column of set widths, not a layout: the texts wrap at the sheet's width and the sheet
    // takes their height, so nothing here sizes itself from its own size.
    contentItem: Column {
        objectName: "mark-all-sheet"
        topPadding: 24
        bottomPadding: 20
        leftPadding: 24
        rightPadding: 24
        spacing: 0

        // While open, Tab and Shift+Tab stay inside and Escape (the popup's own) closes it.
        FocusTrap {
            active: sheet.opened
        }

        Text {
            objectName: "mark-all-title"
            width: parent.width - parent.leftPadding - parent.rightPadding
            text: sheet.page.markAllTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 20
            font.weight: Font.ExtraBold
            color: RadarTheme.foreground
        }
        Text {
            objectName: "mark-all-text"
            width: parent.width - parent.leftPadding - parent.rightPadding
            topPadding: 8
            text: sheet.page.markAllText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.4
            color: RadarTheme.muted
        }
        Item {
            width: 1
            height: 20
        }
        RowLayout {
            width: parent.width - parent.leftPadding - parent.rightPadding
            spacing: 12

            RadarButton {
                objectName: "mark-all-ok"
                visible: sheet.page.markAllNothing
                Layout.fillWidth: true
                text: "OK"
                onClicked: sheet._answer(false)
            }
            RadarButton {
                objectName: "mark-all-cancel"
                visible: !sheet.page.markAllNothing
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                filled: false
                text: "Cancel"
                onClicked: sheet._answer(false)
            }
            RadarButton {
                objectName: "mark-all-confirm"
                visible: !sheet.page.markAllNothing
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Mark as seen"
                onClicked: sheet._answer(true)
            }
        }
    }
}
