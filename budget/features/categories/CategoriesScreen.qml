import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// Categories: the live ones, then the archived ones; a row opens the editor, its menu
// archives, unarchives or deletes (after a dialog).
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property bool wide: false
    property var entry: ({})
    readonly property alias model: categories

    objectName: "categories"

    CategoriesModel {
        id: categories
        app: page.app
    }

    function openEditor(existing) {
        editorExisting = existing;
        page.app.sheets.show(editorSheet);
    }

    Component {
        id: backButton
        BarButton {
            objectName: "categories-back"
            theme: page.theme
            iconName: "chevron-left"
            toolTip: "Back"
            onPressedAction: page.app.pop()
        }
    }

    LargeTitlePage {
        id: frame
        anchors.fill: parent
        focus: true
        theme: page.theme
        title: "Categories"
        leading: backButton
        actions: [
            BarButton {
                objectName: "category-add"
                theme: page.theme
                iconName: "add"
                toolTip: "New category"
                onPressedAction: page.openEditor({})
            }
        ]

        // Centred, at most 720 wide.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            CategoryGroup {
                objectName: "categories-live"
                Layout.fillWidth: true
                visible: categories.live.count > 0
                theme: page.theme
                rows: categories.live
                footer: "Select a category to rename or recolour it."
                onOpen: ulid => page.openEditor(categories.category(ulid))
                onAct: (action, ulid, name) => page.act(action, ulid, name)
            }

            EmptyState {
                objectName: "categories-empty"
                Layout.fillWidth: true
                Layout.topMargin: 24
                visible: categories.live.count === 0
                theme: page.theme
                iconName: "apps"
                title: "No categories"
                message: "Categories sort your spending and income in reports."
                actionText: "New category"
                actionKey: "categories-empty-add"
                onAction: page.openEditor({})
            }

            CategoryGroup {
                objectName: "categories-archived"
                Layout.fillWidth: true
                Layout.topMargin: 12
                visible: categories.archived.count > 0
                theme: page.theme
                rows: categories.archived
                header: "Archived"
                footer: "Archived categories stay on past transactions but leave the picker."
                onOpen: ulid => page.openEditor(categories.category(ulid))
                onAct: (action, ulid, name) => page.act(action, ulid, name)
            }
        }
    }

    function act(action, ulid, name) {
        if (action === "edit") {
            page.openEditor(categories.category(ulid));
        } else if (action === "delete") {
            deleteDialog.ulid = ulid;
            deleteDialog.title = categories.deleteTitle(name);
            deleteDialog.open();
        } else {
            categories.act(action, ulid);
        }
    }

    Dialog {
        id: deleteDialog
        property string ulid
        objectName: "category-delete-dialog"
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 48 : 420)
        modal: true
        focus: true
        // The keys start on the safe choice.
        onOpened: deleteCancel.forceActiveFocus(Qt.TabFocusReason)
        contentItem: Text {
            text: "Past transactions keep their amounts but lose this category. To keep it on them, archive it instead."
            wrapMode: Text.Wrap
            color: page.theme.foreground
        }
        footer: Item {
            // Plain buttons: a button box lays them in a list whose edges cut their focus marks.
            implicitHeight: buttons.implicitHeight + 24
            RowLayout {
                id: buttons
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    id: deleteCancel
                    objectName: "category-delete-cancel"
                    flat: true
                    text: "Cancel"
                    onClicked: deleteDialog.reject()
                }
                Button {
                    objectName: "category-delete-confirm"
                    flat: true
                    text: "Delete"
                    contentItem: Text {
                        text: "Delete"
                        color: page.theme.expense
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: deleteDialog.accept()
                }
            }
        }
        onAccepted: categories.act("delete", ulid)
    }

    // The category the open editor is about (empty: a new one).
    property var editorExisting: ({})

    Component {
        id: editorSheet
        FocusScope {
            id: editorBody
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
                existing: page.editorExisting
                onDone: editorBody.sheet.finish(true)
            }
        }
    }
}
