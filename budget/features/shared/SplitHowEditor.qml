import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// How one expense is shared: the mode segments, the items with who had them, the people
// with a tick or an input each, the hint line and "Fill the rest". Everything it shows
// comes from its model, which writes into the owner's split controller.
Item {
    id: editor

    property SplitEditorModel model: null
    // Optional: the pane's theme is found above the editor when none is given.
    property BudgetTheme theme: null
    readonly property BudgetTheme look: theme ? theme : SharedLook.themeOf(parent)

    objectName: "split-editor"
    implicitHeight: body.item ? body.item.implicitHeight : 0

    Loader {
        id: body
        width: parent.width
        active: editor.model !== null && editor.model.ready && editor.look !== null
        sourceComponent: ColumnLayout {
            id: column
            readonly property SplitEditorModel model: editor.model
            readonly property BudgetTheme theme: editor.look
            spacing: 12

            SlidingSegments {
                objectName: "split-how"
                Layout.fillWidth: true
                theme: column.theme
                compact: true
                segments: column.model.segments
                selected: column.model.selectedSegment
                hasMenu: true
                menuValue: "more"
                onChanged: value => column.model.choose(value, editor)
                onMenu: column.model.choose("more", editor)
            }
            Text {
                objectName: "split-solo-hint"
                visible: column.model.showsSoloHint
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: "Listed in the group and counts in its spending. Nobody owes anything."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: column.theme.muted
            }

            // Who had what.
            InsetGroup {
                objectName: "split-items"
                visible: column.model.showsPeople && column.model.mode === "items"
                Layout.fillWidth: true
                theme: column.theme
                header: "Who had what"
                Repeater {
                    model: column.model.showsPeople ? column.model.items : []
                    delegate: ColumnLayout {
                        id: itemBlock
                        required property var modelData
                        objectName: modelData.key
                        Layout.fillWidth: true
                        Layout.margins: 12
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                Layout.fillWidth: true
                                text: itemBlock.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: column.theme.foreground
                            }
                            Text {
                                text: itemBlock.modelData.amount
                                textFormat: Text.PlainText
                                color: column.theme.muted
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 6
                            Repeater {
                                model: itemBlock.modelData.chips
                                delegate: ChoicePill {
                                    required property var modelData
                                    objectName: modelData.key
                                    theme: column.theme
                                    label: modelData.label
                                    selected: modelData.selected
                                    onClicked: column.model.toggleItemPerson(itemBlock.modelData.index,
                                                                             modelData.person)
                                }
                            }
                        }
                    }
                }
            }

            // The people.
            InsetGroup {
                objectName: "split-people"
                visible: column.model.showsPeople
                Layout.fillWidth: true
                theme: column.theme
                header: column.model.peopleHeader
                dividerIndent: 56
                Repeater {
                    id: people
                    model: column.model.people
                    delegate: Item {
                        id: personRow
                        required property SplitPersonRow modelData
                        required property int index
                        readonly property SplitPersonRow row: modelData
                        Layout.fillWidth: true
                        implicitHeight: column.model.tickRows ? tickRow.implicitHeight : inputRow.implicitHeight

                        function focusInput() {
                            if (inputLoader.item)
                                inputLoader.item.focusInput();
                        }

                        // "equal" and "items": the whole row toggles the person.
                        AbstractButton {
                            id: tickRow
                            objectName: column.model.tickRows ? "split-person-" + personRow.row.key : ""
                            visible: column.model.tickRows
                            anchors.left: parent.left
                            anchors.right: parent.right
                            implicitHeight: 52
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: personRow.row.label
                            onClicked: column.model.toggle(personRow.row.key)
                            background: Rectangle {
                                color: tickRow.down
                                       ? Qt.rgba(column.theme.muted.r, column.theme.muted.g, column.theme.muted.b, 0.10)
                                       : "transparent"
                                FocusMark {
                                    control: tickRow
                                    outset: 0
                                }
                            }
                            contentItem: RowLayout {
                                spacing: 12
                                MemberAvatar {
                                    Layout.leftMargin: 12
                                    name: personRow.row.label
                                    size: 32
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: personRow.row.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: column.theme.foreground
                                }
                                Text {
                                    objectName: "split-preview-" + personRow.row.key
                                    visible: personRow.row.preview.length > 0
                                    text: personRow.row.preview
                                    textFormat: Text.PlainText
                                    color: column.theme.muted
                                }
                                TickMark {
                                    Layout.rightMargin: 14
                                    theme: column.theme
                                    checked: personRow.row.ticked
                                }
                            }
                        }

                        // "exact", "percent", "shares" and "adjust": an input per person.
                        RowLayout {
                            id: inputRow
                            visible: !column.model.tickRows
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            implicitHeight: 56
                            spacing: 10
                            AbstractButton {
                                id: adjustTick
                                objectName: column.model.adjust ? "split-person-" + personRow.row.key : ""
                                visible: column.model.adjust
                                Layout.leftMargin: 10
                                implicitWidth: 28
                                implicitHeight: 28
                                focusPolicy: Qt.StrongFocus
                                Accessible.name: personRow.row.label
                                onClicked: column.model.toggle(personRow.row.key)
                                contentItem: TickMark {
                                    theme: column.theme
                                    checked: personRow.row.ticked
                                }
                                background: Item {
                                    FocusMark {
                                        control: adjustTick
                                        radius: adjustTick.width / 2
                                    }
                                }
                            }
                            MemberAvatar {
                                Layout.leftMargin: column.model.adjust ? 0 : 12
                                name: personRow.row.label
                                size: 32
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: personRow.row.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: column.model.adjust && !personRow.row.ticked ? column.theme.muted
                                                                                        : column.theme.foreground
                                }
                                Text {
                                    objectName: column.model.tickRows ? "" : "split-preview-" + personRow.row.key
                                    visible: personRow.row.preview.length > 0
                                    text: personRow.row.preview
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: column.theme.muted
                                }
                            }
                            ToolButton {
                                id: signButton
                                objectName: "split-sign-" + personRow.row.key
                                visible: column.model.adjust
                                enabled: personRow.row.inputEnabled
                                implicitWidth: 36
                                implicitHeight: 36
                                focusPolicy: Qt.TabFocus
                                ToolTip.visible: hovered
                                ToolTip.text: "Plus or minus"
                                Accessible.name: "Plus or minus"
                                onClicked: column.model.flipSign(personRow.row.key)
                                contentItem: BudgetIcon {
                                    name: "plus-minus"
                                    // Also read while the rows are torn down, when the column is gone.
                                    color: !column ? "transparent"
                                                   : signButton.enabled ? column.theme.primary : column.theme.muted
                                }
                            }
                            Loader {
                                id: inputLoader
                                Layout.rightMargin: 12
                                active: !column.model.tickRows && personRow.row.field !== null
                                sourceComponent: SplitTypedInput {
                                    theme: column.theme
                                    field: personRow.row.field
                                    inputName: "split-input-" + personRow.row.key
                                    inputWidth: column.model.inputWidth
                                    prefix: column.model.inputPrefix
                                    suffix: column.model.inputSuffix
                                    hint: column.model.inputHint
                                    allowMinus: column.model.allowMinus
                                    last: personRow.row.last
                                    enabled: personRow.row.inputEnabled
                                    onTouched: column.model.touch(personRow.row.key)
                                    onNext: {
                                        const below = people.itemAt(personRow.index + 1);
                                        if (below)
                                            below.focusInput();
                                    }
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                visible: column.model.showsPeople
                Layout.fillWidth: true
                Layout.leftMargin: 4
                spacing: 8
                Text {
                    objectName: "split-hint"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: column.model.hint
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: column.model.hintOk ? column.theme.muted : column.theme.expense
                    font.weight: column.model.hintOk ? Font.Normal : Font.DemiBold
                }
                Item {
                    Layout.fillWidth: true
                    visible: column.model.hint.length === 0
                }
                Button {
                    objectName: "split-fill-rest"
                    visible: column.model.canFillTheRest
                    flat: true
                    text: "Fill the rest"
                    onClicked: column.model.fillTheRest()
                }
            }
            Text {
                objectName: "split-household"
                visible: column.model.household
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: "Counts in the household budget either way."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: column.theme.muted
            }
        }
    }
}
