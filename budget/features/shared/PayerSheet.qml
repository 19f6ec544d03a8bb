import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// Who paid: one person (a tap answers at once) or several people with what each paid
// ("Done" answers once the payments add up to the total).
Item {
    id: sheetBody

    property var sheet: null
    readonly property PayerSheetModel model: PaneSheets.modelOf(sheet)

    objectName: "payer-sheet"
    implicitHeight: body.item ? body.item.implicitHeight + 16 : 0

    Loader {
        id: body
        width: parent.width
        active: sheetBody.model !== null && sheetBody.model.theme !== null
        sourceComponent: ColumnLayout {
            id: column
            readonly property PayerSheetModel model: sheetBody.model
            readonly property BudgetTheme theme: model.theme
            spacing: 12

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: "Paid by"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: column.theme.foreground
            }

            // One person.
            InsetGroup {
                objectName: "split-payer-one"
                visible: !column.model.several
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                dividerIndent: 56
                Repeater {
                    model: column.model.people
                    delegate: AbstractButton {
                        id: payerRow
                        required property SplitPersonRow modelData
                        objectName: "split-payer-" + modelData.key
                        Layout.fillWidth: true
                        implicitHeight: 52
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: modelData.label
                        onClicked: column.model.pickOne(modelData.key)
                        background: Rectangle {
                            color: payerRow.down
                                   ? Qt.rgba(column.theme.muted.r, column.theme.muted.g, column.theme.muted.b, 0.10)
                                   : "transparent"
                            FocusMark {
                                control: payerRow
                                outset: 0
                            }
                        }
                        contentItem: RowLayout {
                            spacing: 12
                            MemberAvatar {
                                Layout.leftMargin: 12
                                name: payerRow.modelData.label
                                size: 32
                            }
                            Text {
                                Layout.fillWidth: true
                                text: payerRow.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: column.theme.foreground
                            }
                            TickMark {
                                Layout.rightMargin: 14
                                theme: column.theme
                                checked: payerRow.modelData.ticked
                            }
                        }
                    }
                }
                AbstractButton {
                    id: severalRow
                    objectName: "split-payer-several"
                    Layout.fillWidth: true
                    implicitHeight: Math.max(52, severalBody.implicitHeight + 16)
                    // Blocked, it only says why: not a button then.
                    enabled: !column.model.severalBlocked
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Several people"
                    onClicked: column.model.showSeveral()
                    background: Rectangle {
                        color: severalRow.down
                               ? Qt.rgba(column.theme.muted.r, column.theme.muted.g, column.theme.muted.b, 0.10)
                               : "transparent"
                        FocusMark {
                            control: severalRow
                            outset: 0
                        }
                    }
                    contentItem: RowLayout {
                        id: severalBody
                        spacing: 12
                        Item {
                            Layout.leftMargin: 12
                            implicitWidth: 32
                            implicitHeight: 32
                            BudgetIcon {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                name: "people"
                                color: column.model.severalBlocked ? column.theme.muted : column.theme.primary
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: "Several people"
                                textFormat: Text.PlainText
                                color: column.model.severalBlocked ? column.theme.muted : column.theme.foreground
                            }
                            Text {
                                objectName: "split-payer-several-why"
                                visible: column.model.severalBlocked
                                Layout.fillWidth: true
                                text: column.model.severalWhy
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: column.theme.muted
                            }
                        }
                        BudgetIcon {
                            visible: !column.model.severalBlocked
                            Layout.rightMargin: 14
                            Layout.preferredWidth: 14
                            Layout.preferredHeight: 14
                            name: "chevron-right"
                            color: column.theme.muted
                        }
                    }
                }
            }

            // Several people.
            InsetGroup {
                objectName: "split-paid-group"
                visible: column.model.several
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                header: "What each person paid"
                dividerIndent: 56
                Repeater {
                    id: paidRows
                    model: column.model.people
                    delegate: RowLayout {
                        id: paidRow
                        required property SplitPersonRow modelData
                        required property int index
                        Layout.fillWidth: true
                        implicitHeight: 56
                        spacing: 12
                        function focusInput() {
                            amount.focusInput();
                        }
                        MemberAvatar {
                            Layout.leftMargin: 12
                            name: paidRow.modelData.label
                            size: 32
                        }
                        Text {
                            Layout.fillWidth: true
                            text: paidRow.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: column.theme.foreground
                        }
                        SplitTypedInput {
                            id: amount
                            Layout.rightMargin: 12
                            theme: column.theme
                            field: paidRow.modelData.field
                            inputName: "split-paid-" + paidRow.modelData.key
                            prefix: column.model.inputPrefix
                            last: paidRow.modelData.last
                            onTouched: column.model.touch(paidRow.modelData.key)
                            onNext: {
                                const below = paidRows.itemAt(paidRow.index + 1);
                                if (below)
                                    below.focusInput();
                            }
                        }
                    }
                }
            }
            RowLayout {
                visible: column.model.several
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 16
                Text {
                    objectName: "split-paid-line"
                    Layout.fillWidth: true
                    text: column.model.line
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: column.model.addsUp ? column.theme.muted : column.theme.expense
                    font.weight: column.model.addsUp ? Font.Normal : Font.DemiBold
                }
                Button {
                    objectName: "split-paid-fill"
                    visible: column.model.canFillTheRest
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "Fill the rest"
                    onClicked: column.model.fillTheRest()
                }
            }
            RowLayout {
                visible: column.model.several
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                spacing: 12
                Button {
                    objectName: "split-paid-one"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    // Outlined.
                    flat: true
                    M.Material.foreground: column.theme.primary
                    font.capitalization: Font.MixedCase
                    text: "One person"
                    background: Rectangle {
                        implicitHeight: 36
                        y: 6
                        height: parent.height - 12
                        radius: 4
                        color: "transparent"
                        border.width: 1
                        border.color: column.theme.primary
                    }
                    onClicked: column.model.showOne()
                }
                Button {
                    objectName: "split-paid-done"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    highlighted: true
                    enabled: column.model.doneEnabled
                    font.capitalization: Font.MixedCase
                    text: "Done"
                    onClicked: column.model.done()
                }
            }
        }
    }
}
