import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Budget

// Adds an expense to a shared group, or edits or deletes one: the amount, the category,
// who paid and how it is shared, the day and note, and the copy in my own ledger.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property bool wide: false
    property var entry: null
    readonly property alias model: form

    objectName: "shared-expense-form"
    focus: true

    SharedExpenseFormModel {
        id: form
        app: page.app
        categorySheet: categoryComponent
        onClosed: page.app.pop()
    }

    onEntryChanged: {
        if (!entry)
            return;
        form.groupUlid = entry.params && entry.params.g ? entry.params.g : "";
        form.expenseUlid = entry.params && entry.params.e ? entry.params.e : "";
        form.start();
    }

    // Any text field taking the focus closes the pad.
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.window ? page.Window.window.activeFocusItem : null;
            if (item && item.cursorPosition !== undefined && item.readOnly === false)
                form.textFieldFocused();
        }
    }

    // Narrow panes have no amount field: typed amount keys reach the amount from anywhere.
    Keys.onPressed: event => event.accepted = !page.wide && form.status === "ready" && keypad.takeFormKey(event, form.keypadOpen)

    // Holds the focus when the amount takes it away from the text fields.
    Item {
        id: focusSink
        focus: !page.wide
        Keys.onEscapePressed: form.cancel()
    }

    // Until the form has its group (and expense): a progress ring, or why there is nothing.
    ColumnLayout {
        anchors.fill: parent
        visible: form.status !== "ready"
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.topMargin: 6
            Button {
                objectName: "shared-expense-close"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Cancel"
                onClicked: form.cancel()
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "shared-expense-loading"
                anchors.centerIn: parent
                running: form.status === "loading"
                visible: running
            }
            Text {
                objectName: "shared-expense-missing"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 360)
                visible: form.status === "noGroup" || form.status === "deleted"
                text: form.status === "noGroup" ? "Group not available" : "This expense was deleted."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: page.theme.foreground
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: form.status === "ready"
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 6
            Button {
                objectName: "shared-expense-cancel"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Cancel"
                onClicked: form.cancel()
            }
            Text {
                objectName: "shared-expense-title"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: form.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: page.theme.foreground
            }
            Button {
                objectName: "shared-expense-save-top"
                flat: true
                enabled: !form.saving
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                text: form.topSaveLabel
                onClicked: form.save()
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            // Rows that appear after the first layout count as soon as they are placed.
            contentHeight: Math.max(body.implicitHeight, body.childrenRect.height) + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            // Dragging the content puts the on-screen keyboard away.
            onMovementStarted: if (!page.wide) focusSink.forceActiveFocus()

            NumberAnimation {
                id: scrollToEditor
                target: scroller
                property: "contentY"
                duration: 250
                easing.type: Easing.OutCubic
            }
            function showEditor() {
                const want = Math.min(splitSection.y, Math.max(0, scroller.contentHeight - scroller.height));
                scrollToEditor.to = Math.max(0, want);
                scrollToEditor.restart();
            }

            ColumnLayout {
                id: body
                x: 16
                // Below the clipped top by the room the amount's focus mark takes.
                y: 4
                width: scroller.width - 32
                spacing: 12

                AmountHero {
                    objectName: "shared-expense-amount"
                    Layout.fillWidth: true
                    theme: page.theme
                    amountText: form.amountText
                    currency: form.currency
                    tone: page.theme.expense
                    editable: page.wide
                    autofocusField: page.wide && !form.isEdit
                    keypadOpen: form.keypadOpen
                    tapToChange: !page.wide
                    onEdited: text => form.amountText = text
                    onTappedHero: {
                        focusSink.forceActiveFocus();
                        form.toggleKeypad();
                    }
                }
                Text {
                    objectName: "shared-expense-error"
                    Layout.fillWidth: true
                    visible: form.error.length > 0
                    text: form.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.weight: Font.Medium
                    color: page.theme.expense
                }

                FormLabel {
                    theme: page.theme
                    label: "Category"
                }
                ChoiceRow {
                    Layout.fillWidth: true
                    theme: page.theme
                    name: "shared-category"
                    choices: form.categoryChoices
                    selectedValue: form.category
                    onSelected: value => form.pickCategory(value)
                    trailing: Component {
                        RowLayout {
                            spacing: 8
                            Text {
                                visible: form.categoryChoices.length === 0
                                Layout.alignment: Qt.AlignVCenter
                                text: "No categories yet."
                                textFormat: Text.PlainText
                                color: page.theme.muted
                            }
                            ChoicePill {
                                objectName: "shared-category-new"
                                theme: page.theme
                                iconName: "add"
                                label: "New"
                                onClicked: form.newCategory()
                            }
                        }
                    }
                }

                // Who paid and how it is shared, in one line.
                InsetGroup {
                    Layout.fillWidth: true
                    theme: page.theme
                    SplitSummaryLine {
                        Layout.fillWidth: true
                        Layout.margins: 14
                        theme: page.theme
                        payer: form.summaryPayer
                        how: form.summaryHow
                        detail: form.summaryDetail
                        problem: form.summaryProblem
                        unsplit: form.summaryUnsplit
                        payerTappable: form.payerTappable
                        howTappable: true
                        onPayerTapped: form.openPayers()
                        onHowTapped: scroller.showEditor()
                    }
                }

                // The split editor.
                SplitHowEditor {
                    id: splitSection
                    Layout.fillWidth: true
                    theme: page.theme
                    model: form.editor
                }

                InsetGroup {
                    Layout.fillWidth: true
                    theme: page.theme
                    DateChips {
                        objectName: "shared-day"
                        Layout.fillWidth: true
                        Layout.margins: 8
                        app: page.app
                        theme: page.theme
                        day: form.day
                        onPicked: day => form.day = day
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.rightMargin: 8
                        spacing: 10
                        BudgetIcon {
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            name: "sticky-note"
                            color: page.theme.muted
                        }
                        TextField {
                            objectName: "shared-note"
                            Layout.fillWidth: true
                            placeholderText: "What was it for?"
                            inputMethodHints: Qt.ImhNone
                            selectByMouse: true
                            background: Item {}
                            text: form.note
                            onTextEdited: form.note = text
                            onActiveFocusChanged: if (activeFocus) form.textFieldFocused()
                        }
                    }
                }

                // The copy in my own ledger.
                InsetGroup {
                    Layout.fillWidth: true
                    theme: page.theme
                    GroupRow {
                        objectName: "shared-ledger-linked"
                        visible: form.ledgerLinked
                        theme: page.theme
                        title: "In your ledger"
                        subtitle: "Changes to the amount, day or note update your copy too."
                        trailing: Component {
                            BudgetIcon {
                                implicitWidth: 22
                                implicitHeight: 22
                                name: "check-circle"
                                color: page.theme.income
                            }
                        }
                    }
                    GroupRow {
                        objectName: "shared-ledger-row"
                        visible: !form.ledgerLinked
                        theme: page.theme
                        title: "Also add to my ledger"
                        subtitle: form.ledgerSubtitle
                        leading: Component {
                            BudgetIcon {
                                implicitWidth: 20
                                implicitHeight: 20
                                name: "document"
                                color: page.theme.primary
                            }
                        }
                        trailing: Component {
                            Switch {
                                objectName: "shared-ledger-toggle"
                                checked: form.ledgerOn
                                enabled: form.ledgerCanToggle
                                onToggled: form.setLedgerOn(checked)
                            }
                        }
                    }
                    ColumnLayout {
                        visible: !form.ledgerLinked && form.ledgerOn && form.folioChoices.length > 0
                        Layout.fillWidth: true
                        Layout.margins: 10
                        spacing: 6
                        FormLabel {
                            theme: page.theme
                            label: "Paid from"
                        }
                        ChoiceRow {
                            Layout.fillWidth: true
                            theme: page.theme
                            name: "shared-ledger-folio"
                            choices: form.folioChoices
                            selectedValue: form.folio
                            onSelected: value => form.pickFolio(value)
                        }
                    }
                }

                InsetGroup {
                    visible: form.isEdit
                    Layout.fillWidth: true
                    theme: page.theme
                    GroupRow {
                        objectName: "shared-expense-delete"
                        theme: page.theme
                        title: "Delete expense"
                        destructive: true
                        tappable: true
                        enabled: !form.saving
                        onClicked: form.confirmDelete()
                    }
                }
            }
        }

        AmountKeypad {
            objectName: "shared-expense-keypad"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            // Slides in and out over 220 ms.
            property real shownPart: !page.wide && form.keypadOpen ? 1 : 0
            Behavior on shownPart {
                NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
            }
            Layout.preferredHeight: implicitHeight * shownPart
            visible: shownPart > 0
            clip: true
            id: keypad
            theme: page.theme
            focus: false
            onKey: key => form.pressKey(key)
            onDone: form.toggleKeypad()
        }

        Button {
            objectName: "shared-expense-save"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            Layout.minimumHeight: 50
            highlighted: true
            M.Material.accent: page.theme.expense
            enabled: !form.saving
            font.capitalization: Font.MixedCase
            text: form.saving ? "" : form.saveLabel
            onClicked: form.save()
            BusyIndicator {
                anchors.centerIn: parent
                running: form.saving
                visible: running
                implicitWidth: 22
                implicitHeight: 22
                M.Material.accent: "white"
            }
        }
    }

    Component {
        id: categoryComponent
        ColumnLayout {
            id: categoryBody
            property var sheet: null
            objectName: "shared-category-sheet"
            spacing: 14
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: "New category"
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: page.theme.foreground
            }
            TextField {
                id: categoryName
                objectName: "shared-category-name"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                placeholderText: "Name, e.g. Pets"
                inputMethodHints: Qt.ImhNone
                selectByMouse: true
                color: page.theme.foreground
                placeholderTextColor: page.theme.muted
                focus: true
                Component.onCompleted: forceActiveFocus()
                onAccepted: categoryBody.sheet.finish(text)
            }
            Button {
                objectName: "shared-category-save"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                highlighted: true
                font.capitalization: Font.MixedCase
                text: "Add category"
                onClicked: categoryBody.sheet.finish(categoryName.text)
            }
        }
    }
}
