import QtQuick
import QtQuick.Layouts
import Zavrik.Kit

// One folio as a card: its colour as a diagonal gradient, the icon, the name and the
// balance (or "Payment tag" with a "Tag" pill for a folio without a balance).
Rectangle {
    id: card

    property string name
    property string icon
    property color tint: "#6C4BD8"
    property bool tracked: true
    property string balance

    signal tapped

    height: 128
    radius: 20
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: card.tint }
        GradientStop { position: 1.0; color: Qt.darker(card.tint, 1.39) }
    }

    // A card is a button for the keyboard too: Tab reaches it, Enter or Space opens it.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: card.name
    Keys.onReturnPressed: card.tapped()
    Keys.onEnterPressed: card.tapped()
    Keys.onSpacePressed: card.tapped()

    TapHandler {
        onTapped: card.tapped()
    }
    FocusMark {
        radius: card.radius
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 2
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: card.icon
                font.pixelSize: 20
                font.family: "Noto Color Emoji"
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                visible: !card.tracked
                implicitWidth: tagText.implicitWidth + 16
                implicitHeight: tagText.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.22)
                Text {
                    id: tagText
                    anchors.centerIn: parent
                    text: "Tag"
                    font.pixelSize: 11
                    color: "white"
                }
            }
        }
        Item {
            Layout.fillHeight: true
        }
        Text {
            Layout.fillWidth: true
            text: card.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        Text {
            objectName: "folio-card-amount"
            Layout.fillWidth: true
            text: card.tracked ? card.balance : "Payment tag"
            font.pixelSize: 20
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            color: "white"
        }
    }
}
