import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// The currency picker for an adaptive sheet: a search over the offered currencies, the
// selected code checked; a click answers that code. Enter in the search answers the first
// match; Down moves into the list, where Enter answers the current row. It opens with the
// keys in the search.
FocusScope {
    id: sheetBody

    required property BudgetTheme theme
    property var sheet: null
    property string selected
    property real screenHeight: Window.height > 0 ? Window.height : 600

    objectName: "currency-sheet"
    implicitHeight: screenHeight * 0.7

    function pick(index) {
        const shown = list.model;
        if (sheetBody.sheet && index >= 0 && index < shown.length)
            sheetBody.sheet.finish(shown[index].code);
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Currency"
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: sheetBody.theme.foreground
        }
        TextField {
            id: search
            objectName: "currency-search"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Search"
            leftPadding: 36
            focus: true
            selectByMouse: true
            onAccepted: sheetBody.pick(0)
            Keys.onDownPressed: {
                if (list.count === 0)
                    return;
                list.currentIndex = 0;
                list.forceActiveFocus(Qt.TabFocusReason);
            }
            BudgetIcon {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "search"
                color: sheetBody.theme.muted
            }
        }
        ListView {
            id: list
            objectName: "currency-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            clip: true
            model: BudgetKit.currencies(search.text)
            Keys.onReturnPressed: sheetBody.pick(currentIndex)
            Keys.onEnterPressed: sheetBody.pick(currentIndex)
            Keys.onUpPressed: event => {
                if (currentIndex > 0) {
                    decrementCurrentIndex();
                } else {
                    search.forceActiveFocus(Qt.TabFocusReason);
                }
            }
            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "currency-" + modelData.code
                width: list.width
                // Each row is a Tab stop as well as a step of the arrows.
                focusPolicy: Qt.StrongFocus
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
                onClicked: {
                    if (sheetBody.sheet)
                        sheetBody.sheet.finish(modelData.code);
                }
                background: Rectangle {
                    color: row.hovered || row.visualFocus || (row.ListView.isCurrentItem && list.activeFocus)
                           ? Qt.rgba(sheetBody.theme.muted.r, sheetBody.theme.muted.g, sheetBody.theme.muted.b, 0.12)
                           : sheetBody.theme.surface
                    FocusMark {
                        control: row
                        outset: 0
                    }
                }
                contentItem: RowLayout {
                    spacing: 10
                    Text {
                        text: row.modelData.code
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                        color: sheetBody.theme.foreground
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: sheetBody.theme.muted
                    }
                    BudgetIcon {
                        objectName: "currency-check"
                        visible: row.modelData.code === sheetBody.selected
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        name: "check"
                        color: sheetBody.theme.primary
                    }
                }
            }
        }
    }
}
