import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The list of help pages; a tap opens one.
LargeTitlePage {
    id: page

    required property BudgetAppModel app
    property var entry: ({})

    objectName: "help"
    title: "Help"
    leading: backButton

    Component {
        id: backButton
        BarButton {
            objectName: "help-back"
            theme: page.theme
            iconName: "chevron-left"
            toolTip: "Back"
            onPressedAction: page.app.pop()
        }
    }

    InsetGroup {
        Layout.fillWidth: true
        theme: page.theme
        dividerIndent: 60
        Repeater {
            model: BudgetHelp.pages
            delegate: GroupRow {
                id: helpRow
                required property var modelData
                objectName: "help-" + modelData.slug
                theme: page.theme
                title: modelData.title
                chevron: true
                tappable: true
                leading: Component {
                    IconSquare {
                        size: 32
                        color: page.theme.primary
                        iconName: helpRow.modelData.icon
                    }
                }
                onClicked: page.app.push("/settings/help/" + helpRow.modelData.slug)
            }
        }
    }
}
