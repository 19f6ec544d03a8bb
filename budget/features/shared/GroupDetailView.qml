import QtQuick
import Zavrik.Budget

// Stand-in for the group view until it is merged.
Item {
    id: view

    property BudgetAppModel app: null
    property BudgetTheme theme: null
    property var snackHost: null
    property bool wide: false
    property string groupUlid
    property bool inPane: false

    objectName: "group-detail-view"

    Text {
        objectName: "group-detail-placeholder"
        anchors.centerIn: parent
        text: view.groupUlid
        textFormat: Text.PlainText
        color: view.theme ? view.theme.foreground : "black"
    }
}
