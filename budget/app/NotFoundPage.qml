import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The router's page for a location without a screen.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property var entry: ({})

    objectName: "not-found"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Page not found"
            font.pixelSize: 20
            font.bold: true
            color: page.theme.foreground
        }
        Text {
            objectName: "not-found-location"
            Layout.alignment: Qt.AlignHCenter
            text: page.entry.location ?? ""
            textFormat: Text.PlainText
            color: page.theme.muted
        }
        Button {
            objectName: "not-found-back"
            Layout.alignment: Qt.AlignHCenter
            text: "Back"
            focus: true
            onClicked: {
                if (!page.app.pop())
                    page.app.go("/dashboard");
            }
        }
    }
}
