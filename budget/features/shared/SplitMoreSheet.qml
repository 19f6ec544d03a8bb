import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The ways to split that do not fit in the segments; a tapped row answers its choice.
Item {
    id: sheetBody

    property var sheet: null
    readonly property SplitMoreSheetModel model: PaneSheets.modelOf(sheet)

    objectName: "split-more-sheet"
    implicitHeight: body.item ? body.item.implicitHeight + 8 : 0

    Loader {
        id: body
        width: parent.width
        active: sheetBody.model !== null && sheetBody.model.theme !== null
        sourceComponent: ColumnLayout {
            id: column
            readonly property BudgetTheme theme: sheetBody.model.theme
            spacing: 12

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: "More ways to split"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: column.theme.foreground
            }
            InsetGroup {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                Repeater {
                    model: sheetBody.model.rows
                    delegate: GroupRow {
                        id: moreRow
                        required property var modelData
                        objectName: modelData.key
                        theme: column.theme
                        tappable: true
                        title: modelData.title
                        subtitle: modelData.subtitle
                        trailing: Component {
                            TickMark {
                                theme: column.theme
                                checked: moreRow.modelData.current
                            }
                        }
                        onClicked: sheetBody.sheet.finish(modelData.choice)
                    }
                }
            }
        }
    }
}
