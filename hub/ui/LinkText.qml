import QtQuick
import Zavrik.Hub
import Zavrik.Kit

// A small text link at size 13 with a hand cursor; it works while the page is busy. Tab
// reaches it, and Enter or Space follows it as a click does.
Text {
    id: link

    signal activated()

    textFormat: Text.PlainText
    font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: link.activated()
    Keys.onReturnPressed: link.activated()
    Keys.onEnterPressed: link.activated()
    Keys.onSpacePressed: link.activated()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }

    FocusMark {
        radius: 3
    }
}
