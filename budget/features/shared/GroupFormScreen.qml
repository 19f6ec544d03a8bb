import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// Creates a shared group (a household or a trip) or edits one: its name, currency,
// monthly budget and, for a household's owner, who pays it.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    property bool wide: false
    property var entry: null
    readonly property alias model: form

    objectName: "group-form"
    focus: true

    GroupFormModel {
        id: form
        app: page.app
        snackHost: page.snackHost
        wide: page.wide
        onClosed: page.app.pop()
    }

    onEntryChanged: {
        if (!entry)
            return;
        form.groupUlid = entry.params && entry.params.g ? entry.params.g : "";
        form.start();
    }

    Keys.onEscapePressed: form.cancel()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 6
            Button {
                objectName: "group-cancel"
                flat: true
                text: "Cancel"
                onClicked: form.cancel()
            }
            Text {
                objectName: "group-form-title"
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
                objectName: "group-save"
                flat: true
                enabled: !form.saving && form.status === "ready"
                font.weight: Font.DemiBold
                text: form.saveLabel
                onClicked: form.save()
            }
        }

        // An edited group that has not arrived yet: a progress ring; one the store does not
        // hold: why there is nothing to edit.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: form.status !== "ready"
            BusyIndicator {
                objectName: "group-form-loading"
                anchors.centerIn: parent
                running: form.status === "loading"
                visible: running
            }
            EmptyState {
                objectName: "group-form-missing"
                anchors.centerIn: parent
                width: parent.width
                visible: form.status === "missing"
                theme: page.theme
                iconName: "people"
                title: "Group not available"
                message: "You may have left it, or it was deleted."
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: form.status === "ready"
            contentWidth: width
            contentHeight: body.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                width: Math.min(560, scroller.width - 32)
                x: (scroller.width - width) / 2
                spacing: 16

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: form.isNew
                    spacing: 8
                    SlidingSegments {
                        objectName: "group-kind"
                        Layout.fillWidth: true
                        theme: page.theme
                        segments: form.kinds
                        selected: form.kind
                        onChanged: value => form.kind = value
                    }
                    Text {
                        objectName: "group-kind-help"
                        Layout.fillWidth: true
                        Layout.leftMargin: 4
                        Layout.rightMargin: 4
                        text: form.kindHelp
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: page.theme.muted
                    }
                }

                InsetGroup {
                    objectName: "group-section"
                    Layout.fillWidth: true
                    theme: page.theme
                    header: "Group"
                    footer: form.currencyChangeable ? "" : "The currency is fixed once the group has expenses."
                    GroupedTextField {
                        id: nameField
                        theme: page.theme
                        hint: form.nameHint
                        text: form.name
                        onTextChanged: form.name = text
                        onSubmitted: form.save()
                        Component.onCompleted: {
                            field.objectName = "group-name";
                            // Typing starts in the name.
                            field.focus = true;
                        }
                    }
                    GroupRow {
                        leftPadding: 16
                        rightPadding: 12
                        objectName: "group-currency"
                        theme: page.theme
                        title: "Currency"
                        value: form.currency
                        chevron: form.currencyChangeable
                        tappable: form.currencyChangeable
                        onClicked: form.pickCurrency(currencySheet)
                    }
                }

                InsetGroup {
                    objectName: "group-budget-section"
                    Layout.fillWidth: true
                    visible: form.household
                    theme: page.theme
                    header: "Monthly budget"
                    footer: "Optional. The meter shows how much is left each month."
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        AmountField {
                            id: budgetField
                            objectName: "group-budget"
                            Layout.fillWidth: true
                            placeholderText: "e.g. 35000"
                            amount: form.budgetText
                            color: page.theme.foreground
                            placeholderTextColor: page.theme.muted
                            background: Item {
                                implicitHeight: 48
                            }
                            onTextChanged: form.budgetText = text
                            onAccepted: form.save()
                        }
                        Text {
                            text: form.currency
                            textFormat: Text.PlainText
                            color: page.theme.muted
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: form.funderChoices.length > 0
                    spacing: 6
                    FormLabel {
                        theme: page.theme
                        label: "Paid for by"
                    }
                    ChoiceRow {
                        Layout.fillWidth: true
                        theme: page.theme
                        name: "funder"
                        choices: form.funderChoices
                        selectedValue: form.funder
                        onSelected: value => form.pickFunder(value)
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.leftMargin: 4
                        text: "The funder pays everyone back. Changing it does not change past expenses."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: page.theme.muted
                    }
                }

                Text {
                    objectName: "group-form-error"
                    Layout.fillWidth: true
                    visible: form.error.length > 0
                    text: form.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.weight: Font.Medium
                    color: page.theme.expense
                }
            }
        }
    }

    Component {
        id: currencySheet
        CurrencySheet {
            theme: page.theme
            selected: form.currency
        }
    }
}
