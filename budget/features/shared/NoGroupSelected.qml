import QtQuick
import Zavrik.Budget

// The right pane of the Shared tab before a group is picked, or after it went.
Item {
    id: none

    required property BudgetTheme theme

    objectName: "shared-no-group"

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        theme: none.theme
        iconName: "people"
        title: "No group selected"
        message: "Pick a group to see its month, balances and expenses."
    }
}
