import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// What the receipt reader found, to check before it fills the form: the banner with the
// reader and its confidence, total, day, note, category and items. "Use these values"
// answers true once the rows pass; "Discard" answers nothing.
Item {
    id: sheetBody

    required property BudgetAppModel app
    required property BudgetTheme theme
    required property ReceiptReviewModel review
    property bool wide: false
    property var sheet: null

    // Wide: a 560-wide dialog; narrow: a sheet dragged between half and nearly all the height.
    readonly property real sheetWidth: 560
    readonly property bool sheetFills: true
    property real sheetHeightFraction: 0.9
    readonly property color bannerColor: review.lowConfidence ? "#E0892F" : theme.income

    objectName: "review-sheet"
    implicitHeight: 600

    function finishIfValid() {
        if (review.accept())
            sheet.finish(true);
    }

    DayChipsModel {
        id: dayRange
        // The calendar starts at the day read, else at today.
        day: isNaN(review.day.getTime()) ? new Date() : review.day
    }
    Component {
        id: calendar
        CalendarSheet {
            theme: sheetBody.theme
            firstDay: dayRange.firstDay
            lastDay: dayRange.lastDay
            initialDay: dayRange.initialDay
        }
    }
    function pickDate() {
        const request = sheetBody.app.sheets.show(calendar);
        request.finished.connect(() => {
            if (request.answered)
                review.day = dayRange.dayAt(request.value[0], request.value[1], request.value[2]);
        });
    }

    // The drag handle of the narrow sheet.
    Rectangle {
        id: handle
        objectName: "review-handle"
        visible: !sheetBody.wide
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        width: 40
        height: visible ? 5 : 0
        radius: 2.5
        color: sheetBody.theme.divider
        DragHandler {
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            property real startFraction: 0.9
            onActiveChanged: if (active) startFraction = sheetBody.sheetHeightFraction
            onTranslationChanged: {
                const total = sheetBody.Window.height > 0 ? sheetBody.Window.height : 800;
                sheetBody.sheetHeightFraction = Math.max(0.5, Math.min(0.95, startFraction - translation.y / total));
            }
        }
    }

    Flickable {
        id: list
        anchors.top: handle.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.bottomMargin: 12
        contentWidth: width
        contentHeight: column.implicitHeight + 8
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            width: list.width - 32
            spacing: 14

            Text {
                text: "Review the scan"
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.Bold
                color: sheetBody.theme.foreground
            }
            Rectangle {
                objectName: "review-banner"
                Layout.fillWidth: true
                implicitHeight: bannerColumn.implicitHeight + 24
                radius: 14
                color: Qt.rgba(sheetBody.bannerColor.r, sheetBody.bannerColor.g, sheetBody.bannerColor.b, 0.10)
                border.width: 1
                border.color: Qt.rgba(sheetBody.bannerColor.r, sheetBody.bannerColor.g, sheetBody.bannerColor.b, 0.45)
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    BudgetIcon {
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        name: "sparkles"
                        color: sheetBody.bannerColor
                    }
                    ColumnLayout {
                        id: bannerColumn
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: "Check the numbers — AI can misread receipts"
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.weight: Font.DemiBold
                            color: sheetBody.theme.foreground
                        }
                        Text {
                            objectName: "review-banner-line"
                            Layout.fillWidth: true
                            text: review.bannerLine
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: sheetBody.theme.muted
                        }
                        Repeater {
                            model: review.warnings
                            delegate: Text {
                                required property string modelData
                                Layout.fillWidth: true
                                text: modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                                color: sheetBody.theme.muted
                            }
                        }
                    }
                }
            }

            Text {
                text: "Total"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: sheetBody.theme.muted
            }
            AmountField {
                objectName: "review-amount"
                Layout.fillWidth: true
                font.pixelSize: 24
                font.bold: true
                leftPadding: totalPrefix.implicitWidth + 16
                amount: review.amount
                onTextEdited: review.amount = text
                Text {
                    id: totalPrefix
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: review.currency + "  "
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    color: sheetBody.theme.muted
                }
            }

            Text {
                text: "Date"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: sheetBody.theme.muted
            }
            ItemDelegate {
                objectName: "review-date"
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                text: review.dateLabel
                icon.source: "icons/calendar.svg"
                icon.color: sheetBody.theme.muted
                font.capitalization: Font.MixedCase
                onClicked: sheetBody.pickDate()
            }

            Text {
                text: "Shop / note"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: sheetBody.theme.muted
            }
            TextField {
                objectName: "review-note"
                Layout.fillWidth: true
                selectByMouse: true
                inputMethodHints: Qt.ImhNone
                text: review.note
                onTextEdited: review.note = text
            }

            Text {
                text: "Category"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: sheetBody.theme.muted
            }
            ComboBox {
                objectName: "review-category"
                Layout.fillWidth: true
                model: review.categories
                textRole: "label"
                valueRole: "value"
                currentIndex: review.categoryIndex
                displayText: currentIndex < 0 ? "Pick a category" : currentText
                onActivated: index => review.chooseCategory(index)
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    width: ListView.view ? ListView.view.width : 200
                    contentItem: Text {
                        text: modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: sheetBody.theme.foreground
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: "Items"
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    color: sheetBody.theme.foreground
                }
                Text {
                    objectName: "review-items-hint"
                    visible: review.items.count > 0
                    text: review.itemsHint
                    textFormat: Text.PlainText
                    color: review.itemsOver ? sheetBody.theme.expense : sheetBody.theme.muted
                }
            }
            Repeater {
                model: review.items.count
                delegate: RowLayout {
                    id: itemRow
                    required property int index
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        objectName: "review-item-name-" + itemRow.index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 3
                        placeholderText: "Item " + (itemRow.index + 1)
                        maximumLength: 120
                        selectByMouse: true
                        text: review.items.name(itemRow.index)
                        onTextEdited: review.items.setName(itemRow.index, text)
                    }
                    AmountField {
                        objectName: "review-item-amount-" + itemRow.index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        placeholderText: "0.00"
                        horizontalAlignment: TextInput.AlignRight
                        amount: review.items.amountText(itemRow.index)
                        onTextEdited: review.items.setAmountText(itemRow.index, text)
                    }
                    ToolButton {
                        objectName: "review-item-remove-" + itemRow.index
                        ToolTip.visible: hovered
                        ToolTip.text: "Remove item"
                        Accessible.name: "Remove item"
                        onClicked: review.items.remove(itemRow.index)
                        contentItem: BudgetIcon {
                            implicitWidth: 16
                            implicitHeight: 16
                            name: "close"
                            color: sheetBody.theme.muted
                        }
                    }
                }
            }
            Button {
                objectName: "review-item-add"
                flat: true
                enabled: review.items.count < 50
                text: "Add item"
                icon.source: "icons/add.svg"
                icon.color: sheetBody.theme.primary
                onClicked: review.items.add()
            }
            Text {
                objectName: "review-error"
                Layout.fillWidth: true
                visible: review.error.length > 0
                text: review.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: sheetBody.theme.expense
            }
        }
    }

    RowLayout {
        id: buttons
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 12
        Button {
            objectName: "review-discard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            flat: false
            text: "Discard"
            onClicked: sheetBody.sheet.dismiss()
        }
        Button {
            objectName: "review-accept"
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            highlighted: true
            text: "Use these values"
            onClicked: sheetBody.finishIfValid()
        }
    }
}
