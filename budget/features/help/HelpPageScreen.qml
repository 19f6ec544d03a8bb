import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// One help page: its lines drawn by the help markup (numbered steps, bullets, headings,
// paragraphs); a slug without a page says so.
LargeTitlePage {
    id: page

    required property BudgetAppModel app
    property var entry: ({})
    readonly property var helpContent: BudgetHelp.page(entry.params ? entry.params.slug : "")

    objectName: "help-page"
    title: helpContent.title
    leading: backButton

    Component {
        id: backButton
        BarButton {
            objectName: "help-back"
            theme: page.theme
            iconName: "chevron-left"
            toolTip: "Back"
            onPressedAction: page.app.pop()
        }
    }

    Text {
        objectName: "help-missing"
        visible: !page.helpContent.found
        Layout.fillWidth: true
        text: "This help page is not available."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: page.theme.muted
    }

    Repeater {
        model: page.helpContent.blocks
        delegate: RowLayout {
            id: block
            required property var modelData
            required property int index
            objectName: "help-block-" + index
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            spacing: 10

            // A step's number in a tinted circle, or a bullet's dot.
            Rectangle {
                visible: block.modelData.kind === "step"
                Layout.alignment: Qt.AlignTop
                width: 24
                height: 24
                radius: 12
                color: Qt.rgba(page.theme.primary.r, page.theme.primary.g, page.theme.primary.b, 0.14)
                Text {
                    objectName: "help-step-number"
                    anchors.centerIn: parent
                    text: block.modelData.number
                    font.bold: true
                    font.pixelSize: 12
                    color: page.theme.primary
                }
            }
            Rectangle {
                visible: block.modelData.kind === "bullet"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 7
                width: 6
                height: 6
                radius: 3
                color: page.theme.primary
            }
            Text {
                objectName: "help-text"
                Layout.fillWidth: true
                Layout.topMargin: block.modelData.kind === "heading" ? 8 : block.modelData.kind === "smallHeading" ? 6 : 0
                text: block.modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: block.modelData.kind === "heading" ? 19 : block.modelData.kind === "smallHeading" ? 12 : 15
                font.bold: block.modelData.kind === "heading" || block.modelData.kind === "smallHeading"
                color: block.modelData.kind === "smallHeading" ? page.theme.muted : page.theme.foreground
            }
        }
    }
}
