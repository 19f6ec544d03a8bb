import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// Adds an expense, an income or a transfer, or edits or deletes one: the type, the
// amount (typed on wide panes, on the pad on narrow ones), the receipt scan, folios,
// category, day, note, items and the receipt photo.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property bool wide: false
    property var entry: null
    readonly property alias model: form
    readonly property color tone: form.type === "income" ? theme.income : form.type === "transfer" ? theme.transfer : theme.expense

    objectName: "tx-form"
    focus: true

    TransactionFormModel {
        id: form
        app: page.app
        reviewSheet: reviewComponent
        deleteSheet: deleteComponent
        splitSheet: splitComponent
        onClosed: page.app.pop()
    }

    onEntryChanged: {
        if (!entry)
            return;
        form.ulid = entry.params && entry.params.ulid ? entry.params.ulid : "";
        form.startType = entry.query && entry.query.type ? entry.query.type : "";
        form.friendUlid = entry.query && entry.query.friend ? entry.query.friend : "";
        form.start();
    }

    // Any text field of the app taking the focus closes the pad.
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.window ? page.Window.window.activeFocusItem : null;
            if (item && item.cursorPosition !== undefined && item.readOnly === false)
                form.textFieldFocused();
        }
    }

    // Narrow panes have no amount field: typed amount keys reach the amount from anywhere.
    Keys.onPressed: event => event.accepted = !page.wide && form.ready && keypad.takeFormKey(event, form.keypadOpen)

    // Holds the focus when the hero takes it away from the text fields.
    Item {
        id: focusSink
        focus: !page.wide
        Keys.onEscapePressed: form.cancel()
    }

    Component {
        id: reviewComponent
        ReceiptReviewSheet {
            app: page.app
            theme: page.theme
            wide: page.wide
            review: form.review
        }
    }
    Component {
        id: splitComponent
        SplitSheet {
            app: page.app
            theme: page.theme
            wide: page.wide
            split: form.splitModel
        }
    }
    Component {
        id: deleteComponent
        // Opens with the keys on "Cancel", like every destructive confirmation.
        FocusScope {
            id: confirm
            property var sheet: null
            objectName: "tx-delete-sheet"
            implicitHeight: confirmColumn.implicitHeight
        ColumnLayout {
            id: confirmColumn
            width: parent.width
            spacing: 14
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: "Delete this transaction?"
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: page.theme.foreground
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: form.deleteText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: page.theme.muted
            }
            Button {
                objectName: "tx-delete-confirm"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                highlighted: true
                M.Material.accent: page.theme.expense
                font.capitalization: Font.MixedCase
                text: "Delete transaction"
                onClicked: confirm.sheet.finish(true)
            }
            Button {
                objectName: "tx-delete-cancel"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                flat: true
                focus: true
                font.capitalization: Font.MixedCase
                text: "Cancel"
                onClicked: confirm.sheet.finish(false)
            }
        }
        }
    }

    // A new error (a save pressed at the bottom) scrolls into view under the amount.
    property string _shownError: ""
    Connections {
        target: form
        function onChanged() {
            if (form.error === page._shownError)
                return;
            page._shownError = form.error;
            if (form.error.length > 0)
                Qt.callLater(page._showError);
        }
    }
    function _showError() {
        focusScroller.reveal(errorRow);
    }
    // The focused control stays in view; the keys scroll the form where a control does not use them.
    FocusScroller {
        id: focusScroller
        flickable: scroller
    }

    // Until an edit form has its row: a progress ring alone, or a note that the row is gone.
    BusyIndicator {
        objectName: "tx-loading"
        anchors.centerIn: parent
        running: !form.ready && !form.notFound
        visible: running
    }
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: form.notFound
        spacing: 12
        Text {
            objectName: "tx-not-found"
            Layout.fillWidth: true
            text: "This transaction is no longer in your ledger."
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: page.theme.foreground
        }
        Button {
            objectName: "tx-not-found-close"
            Layout.alignment: Qt.AlignHCenter
            font.capitalization: Font.MixedCase
            text: "Close"
            onClicked: form.cancel()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: form.ready
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 6
            Button {
                objectName: "tx-cancel"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Cancel"
                onClicked: form.cancel()
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: form.title
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: page.theme.foreground
            }
            Button {
                objectName: "tx-save-top"
                flat: true
                enabled: form.saveEnabled
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                text: form.topSaveLabel
                onClicked: form.save()
            }
        }

        SlidingSegments {
            objectName: "tx-type"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            theme: page.theme
            selected: form.type
            segments: [
                { "value": "expense", "label": "Expense" },
                { "value": "income", "label": "Income" },
                { "value": "transfer", "label": "Transfer" }
            ]
            onChanged: value => form.setType(value)
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                x: 16
                // Below the clipped top by the room the amount's focus mark takes.
                y: 4
                width: scroller.width - 32
                spacing: 12

                AmountHero {
                    objectName: "tx-hero"
                    Layout.fillWidth: true
                    theme: page.theme
                    amountText: form.amountText
                    currency: form.currency
                    tone: page.tone
                    editable: page.wide
                    autofocusField: page.wide && !form.isEdit
                    keypadOpen: form.keypadOpen
                    tapToChange: !page.wide
                    onEdited: text => form.amountText = text
                    // Enter saves, as the form's button does.
                    onSubmitted: if (form.saveEnabled) form.save()
                    onTappedHero: {
                        focusSink.forceActiveFocus();
                        form.toggleKeypad();
                    }
                }
                RowLayout {
                    id: errorRow
                    objectName: "tx-error-row"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: body.width
                    visible: form.error.length > 0
                    spacing: 6
                    BudgetIcon {
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        name: "priority"
                        color: page.theme.expense
                    }
                    Text {
                        objectName: "tx-error"
                        Layout.maximumWidth: body.width - 24
                        text: form.error
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: page.theme.expense
                    }
                }

                // The receipt scan: new expenses only.
                ScanReceiptRow {
                    visible: form.showScan
                    Layout.fillWidth: true
                    theme: page.theme
                    form: page.model
                }
                ScanProblemCard {
                    visible: form.showScan && form.hasScanProblem
                    Layout.fillWidth: true
                    theme: page.theme
                    kind: form.scanProblemKind
                    message: form.scanProblemMessage
                    offersSettings: form.scanProblemSettings
                    onOpenSettings: form.openScanSettings()
                    onDismissed: form.dismissScanProblem()
                }

                // Transfers: from and to.
                FormLabel {
                    visible: form.type === "transfer"
                    theme: page.theme
                    label: "From"
                }
                ChoiceRow {
                    visible: form.type === "transfer"
                    Layout.fillWidth: true
                    theme: page.theme
                    name: "from"
                    choices: form.folioChoices
                    selectedValue: form.folio
                    emptyText: "Transfers need two tracked folios. Add one under Folios."
                    onSelected: value => form.pickFolio(value)
                }
                FormLabel {
                    visible: form.type === "transfer"
                    theme: page.theme
                    label: "To"
                }
                ChoiceRow {
                    visible: form.type === "transfer"
                    Layout.fillWidth: true
                    theme: page.theme
                    name: "to"
                    choices: form.destinationChoices
                    selectedValue: form.destination
                    emptyText: "Add another tracked folio to move money into."
                    onSelected: value => form.pickDestination(value)
                }

                // Expenses and income: category and folio.
                FormLabel {
                    visible: form.type !== "transfer"
                    theme: page.theme
                    label: "Category"
                }
                ChoiceRow {
                    visible: form.type !== "transfer"
                    Layout.fillWidth: true
                    theme: page.theme
                    name: "category"
                    choices: form.categoryChoices
                    selectedValue: form.category
                    onSelected: value => form.pickCategory(value)
                    trailing: Component {
                        ChoicePill {
                            objectName: "chip-new-category"
                            theme: page.theme
                            iconName: "add"
                            label: "New"
                            onClicked: page.app.sheets.show(categorySheet)
                        }
                    }
                }
                FormLabel {
                    visible: form.type !== "transfer" && form.showFolio
                    theme: page.theme
                    label: form.folioLabel
                }
                ChoiceRow {
                    visible: form.type !== "transfer" && form.showFolio
                    Layout.fillWidth: true
                    theme: page.theme
                    name: "folio"
                    choices: form.folioChoices
                    selectedValue: form.folio
                    emptyText: form.folioEmptyText
                    onSelected: value => form.pickFolio(value)
                }

                // Someone else in the household paid this expense.
                InsetGroup {
                    visible: form.type === "expense" && form.paidByName.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    theme: page.theme
                    footer: form.paidByFooter
                    GroupRow {
                        objectName: "tx-paid-by"
                        theme: page.theme
                        title: "Paid by"
                        value: form.paidByName
                        leading: Component {
                            BudgetIcon {
                                implicitWidth: 20
                                implicitHeight: 20
                                name: "house"
                                color: page.theme.primary
                            }
                        }
                    }
                }

                // Shared with a group or with friends.
                InsetGroup {
                    visible: form.splitShown
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    theme: page.theme
                    footer: form.splitFooter
                    GroupRow {
                        objectName: "tx-split"
                        theme: page.theme
                        title: "Split"
                        subtitle: form.splitSubtitle
                        value: form.splitValue
                        chevron: true
                        tappable: true
                        enabled: !form.saving
                        onClicked: form.openSplit()
                        leading: Component {
                            BudgetIcon {
                                implicitWidth: 20
                                implicitHeight: 20
                                name: "people"
                                color: page.theme.primary
                            }
                        }
                    }
                    SplitSummaryLine {
                        visible: form.hasSplit
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 8
                        Layout.bottomMargin: 10
                        theme: page.theme
                        payer: form.summaryPayer
                        how: form.summaryHow
                        detail: form.summaryDetail
                        problem: form.summaryProblem
                        unsplit: form.summaryUnsplit
                        payerTappable: form.summaryPayerTappable
                        howTappable: !form.saving
                        onPayerTapped: form.openSplitPayer()
                        onHowTapped: form.openSplit()
                    }
                }

                InsetGroup {
                    Layout.fillWidth: true
                    theme: page.theme
                    DateChips {
                        objectName: "tx-day"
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
                            id: noteField
                            objectName: "tx-note"
                            Layout.fillWidth: true
                            placeholderText: "Add a note"
                            inputMethodHints: Qt.ImhNone
                            selectByMouse: true
                            background: Item {}
                            text: form.note
                            onTextEdited: form.note = text
                            onActiveFocusChanged: if (activeFocus) form.textFieldFocused()
                            onAccepted: form.save()
                        }
                    }
                }

                InsetGroup {
                    visible: form.canItemise
                    Layout.fillWidth: true
                    theme: page.theme
                    GroupRow {
                        objectName: "itemise-toggle"
                        theme: page.theme
                        title: "Itemise"
                        subtitle: form.itemiseSubtitle
                        tappable: true
                        onClicked: form.toggleItems()
                        leading: Component {
                            BudgetIcon {
                                implicitWidth: 20
                                implicitHeight: 20
                                name: "list"
                                color: page.theme.primary
                            }
                        }
                        trailing: Component {
                            BudgetIcon {
                                implicitWidth: 16
                                implicitHeight: 16
                                name: "chevron-right"
                                color: page.theme.muted
                                rotation: form.itemsOpen ? 90 : 0
                                Behavior on rotation {
                                    NumberAnimation { duration: 200 }
                                }
                            }
                        }
                    }
                    SubItemsEditor {
                        visible: form.itemsOpen
                        Layout.fillWidth: true
                        Layout.margins: 8
                        theme: page.theme
                        items: form.items
                    }
                    ReceiptRow {
                        Layout.fillWidth: true
                        app: page.app
                        theme: page.theme
                        form: page.model
                        onView: page.app.openReceipt(form.ulid, form.localPath)
                    }
                }

                InsetGroup {
                    visible: form.isEdit
                    Layout.fillWidth: true
                    theme: page.theme
                    GroupRow {
                        objectName: "tx-delete"
                        theme: page.theme
                        title: "Delete transaction"
                        destructive: true
                        tappable: true
                        enabled: !form.saving
                        onClicked: form.confirmDelete()
                    }
                }
            }
        }

        AmountKeypad {
            objectName: "tx-keypad"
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
            objectName: "tx-save"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            Layout.minimumHeight: 50
            highlighted: true
            M.Material.accent: page.tone
            enabled: form.saveEnabled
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
        id: categorySheet
        FocusScope {
            id: categoryBody
            property var sheet: null
            objectName: "category-sheet"
            implicitHeight: categoryEditor.implicitHeight + 40
            CategoryEditor {
                id: categoryEditor
                x: 20
                y: 20
                width: parent.width - 40
                focus: true
                app: page.app
                theme: page.theme
                onDone: categoryBody.sheet.finish(true)
            }
        }
    }
}
