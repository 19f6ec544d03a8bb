import QtQuick
import Zavrik.Hub

// A small text link at size 13 with a hand cursor; it works while the page is busy.
Text {
    id: link

    signal activated()

    textFormat: Text.PlainText
    font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: link.activated()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }
}
