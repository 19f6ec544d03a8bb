import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// Whether a ledger expense is shared and how: not split, with friends or with one group;
// then who paid and how the total is divided. "Done" answers true once the model kept
// the choice; a dismissal answers nothing.
Item {
    id: sheetBody

    required property BudgetAppModel app
    required property BudgetTheme theme
    required property SplitSheetModel split
    property bool wide: false
    property var sheet: null

    readonly property bool sheetFills: true
    property real sheetHeightFraction: 0.9

    objectName: "split-sheet"
    implicitHeight: 640

    // A leading picture, a title, an optional subtitle and a selection circle.
    component PickRow: AbstractButton {
        id: pickRow
        property var row: ({})
        property BudgetTheme look: null
        property SplitSheetModel sheetModel: null
        readonly property bool inert: row.kind === "empty"
        objectName: row.key || ""
        Layout.fillWidth: true
        implicitHeight: Math.max(56, pickBody.implicitHeight + 16)
        // The empty row only says there is no one to pick: not a button then.
        enabled: !inert
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.name: row.title || ""
        onClicked: pickRow.sheetModel.pick(row.kind, row.ulid)
        background: Rectangle {
            color: pickRow.down || pickRow.hovered
                   ? Qt.rgba(pickRow.look.muted.r, pickRow.look.muted.g, pickRow.look.muted.b, 0.10)
                   : "transparent"
            FocusMark {
                control: pickRow
                outset: 0
            }
        }
        contentItem: RowLayout {
            id: pickBody
            spacing: 12
            Item {
                Layout.leftMargin: 14
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                BudgetIcon {
                    anchors.centerIn: parent
                    visible: pickRow.row.kind === "notSplit" || pickRow.inert
                    width: 22
                    height: 22
                    name: pickRow.inert ? "people" : "person"
                    color: pickRow.look.muted
                }
                MemberAvatar {
                    anchors.centerIn: parent
                    visible: pickRow.row.kind === "friend"
                    name: pickRow.row.title || ""
                    size: 32
                }
                Text {
                    anchors.centerIn: parent
                    visible: pickRow.row.kind === "group"
                    text: pickRow.row.icon || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: pickRow.row.title || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: pickRow.look.foreground
                }
                Text {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: pickRow.row.subtitle || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: pickRow.look.muted
                }
            }
            Rectangle {
                objectName: "split-pick-mark"
                visible: !pickRow.inert
                Layout.rightMargin: 14
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                radius: 11
                color: pickRow.row.selected ? pickRow.look.primary : "transparent"
                border.width: pickRow.row.selected ? 0 : 1.5
                border.color: Qt.rgba(pickRow.look.muted.r, pickRow.look.muted.g, pickRow.look.muted.b, 0.5)
                BudgetIcon {
                    anchors.centerIn: parent
                    visible: pickRow.row.selected === true
                    width: 14
                    height: 14
                    name: "check"
                    color: "white"
                }
            }
        }
    }

    component Note: Text {
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        property BudgetTheme look: null
        color: look ? look.muted : "gray"
    }

    NumberAnimation {
        id: toEditor
        target: scroller
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: 16
            width: scroller.width - 32
            spacing: 12

            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Split"
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: sheetBody.theme.foreground
            }
            Text {
                objectName: "split-total"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: sheetBody.split.totalLine
                textFormat: Text.PlainText
                color: sheetBody.theme.muted
            }

            InsetGroup {
                Layout.fillWidth: true
                theme: sheetBody.theme
                header: "With"
                Repeater {
                    model: sheetBody.split.withRows
                    delegate: PickRow {
                        required property var modelData
                        row: modelData
                        look: sheetBody.theme
                        sheetModel: sheetBody.split
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: sheetBody.split.hasChoice
                spacing: 12

                Text {
                    objectName: "split-currency"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: sheetBody.split.currencyNote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: sheetBody.theme.expense
                }
                InsetGroup {
                    Layout.fillWidth: true
                    theme: sheetBody.theme
                    SplitSummaryLine {
                        Layout.fillWidth: true
                        Layout.margins: 14
                        theme: sheetBody.theme
                        payer: sheetBody.split.summaryPayer
                        how: sheetBody.split.summaryHow
                        detail: sheetBody.split.summaryDetail
                        problem: sheetBody.split.summaryProblem
                        unsplit: sheetBody.split.summaryUnsplit
                        payerTappable: sheetBody.split.payerTappable
                        howTappable: true
                        onPayerTapped: sheetBody.split.openPayer()
                        onHowTapped: {
                            toEditor.to = Math.max(0, Math.min(editor.y, scroller.contentHeight - scroller.height));
                            toEditor.restart();
                        }
                    }
                }
                SplitHowEditor {
                    id: editor
                    objectName: "split-editor"
                    Layout.fillWidth: true
                    model: sheetBody.split.editor
                    theme: sheetBody.theme
                }
                Note {
                    look: sheetBody.theme
                    objectName: "split-items-gone"
                    text: sheetBody.split.itemsGoneNote
                }
                Text {
                    objectName: "split-payers-off"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: sheetBody.split.payersNote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: sheetBody.theme.expense
                }
                Note {
                    look: sheetBody.theme
                    objectName: "split-friends-note"
                    text: sheetBody.split.friendsNote
                }
                Note {
                    look: sheetBody.theme
                    objectName: "split-owe-hint"
                    text: sheetBody.split.oweHint
                }
            }

            Button {
                objectName: "split-help"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                font.capitalization: Font.MixedCase
                text: "How splitting works"
                onClicked: sheetBody.split.openHelp()
            }
            Button {
                objectName: "split-done"
                Layout.fillWidth: true
                Layout.minimumHeight: 50
                highlighted: true
                enabled: sheetBody.split.doneEnabled
                font.capitalization: Font.MixedCase
                text: "Done"
                onClicked: {
                    if (sheetBody.split.done())
                        sheetBody.sheet.finish(true);
                }
            }
        }
    }
}
