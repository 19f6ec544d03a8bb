import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Budget

// "What's new" for an adaptive sheet: one entry per feature with its "Learn more" link
// (which answers the feature's help slug), then "Continue", which closes it.
ColumnLayout {
    id: sheetBody

    required property BudgetTheme theme
    property var sheet: null
    property var features: []

    objectName: "whats-new"
    // At most 80 % of the screen's height.
    readonly property real sheetHeightFraction: 0.8
    spacing: 16

    Text {
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: "What's new in\nZavrik Budget"
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 26
        font.bold: true
        color: sheetBody.theme.foreground
    }
    Repeater {
        model: sheetBody.features
        delegate: RowLayout {
            id: entry
            required property var modelData
            objectName: "whats-new-" + modelData.id
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            spacing: 14
            BudgetIcon {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                name: entry.modelData.icon
                color: sheetBody.theme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: entry.modelData.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.weight: Font.DemiBold
                    color: sheetBody.theme.foreground
                }
                Text {
                    Layout.fillWidth: true
                    text: entry.modelData.body
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: sheetBody.theme.muted
                }
                Button {
                    objectName: "whats-new-help-" + entry.modelData.helpSlug
                    flat: true
                    padding: 0
                    font.capitalization: Font.MixedCase
                    text: "Learn more"
                    M.Material.foreground: sheetBody.theme.primary
                    onClicked: {
                        if (sheetBody.sheet)
                            sheetBody.sheet.finish(entry.modelData.helpSlug);
                    }
                }
            }
        }
    }
    Button {
        objectName: "whats-new-continue"
        Layout.alignment: Qt.AlignHCenter
        Layout.minimumWidth: 200
        Layout.bottomMargin: 16
        highlighted: true
        font.capitalization: Font.MixedCase
        text: "Continue"
        onClicked: {
            if (sheetBody.sheet)
                sheetBody.sheet.dismiss();
        }
    }
}
