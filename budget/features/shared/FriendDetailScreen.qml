import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// One friend: our balance across everything we share, where it comes from, what the two
// of us spent and settled, and settling up, splitting or removing the friend.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    property bool wide: false
    property var entry: null
    readonly property alias model: friendModel

    objectName: "friend-page"
    focus: true

    FriendDetailModel {
        id: friendModel
        app: page.app
        snackHost: page.snackHost
        friendUlid: page.entry && page.entry.params && page.entry.params.f ? page.entry.params.f : ""
    }

    Component {
        id: backButton
        BarButton {
            objectName: "friend-back"
            theme: page.theme
            iconName: "chevron-left"
            toolTip: "Back"
            onPressedAction: friendModel.back()
        }
    }

    // Without the friend: a plain page with a back button, and a ring or why.
    Item {
        anchors.fill: parent
        visible: friendModel.status !== "ready"
        Loader {
            x: 12
            y: 8
            sourceComponent: backButton
        }
        BusyIndicator {
            objectName: "friend-loading"
            anchors.centerIn: parent
            running: friendModel.status === "loading"
            visible: running
        }
        EmptyState {
            objectName: "friend-missing"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            visible: friendModel.status === "missing"
            theme: page.theme
            iconName: "person"
            title: "Friend not available"
            message: "They may have been removed."
        }
    }

    LargeTitlePage {
        id: content
        anchors.fill: parent
        visible: friendModel.status === "ready"
        focus: visible
        theme: page.theme
        title: friendModel.name
        caption: friendModel.caption
        leading: backButton
        bottomSpace: 32
        refreshable: true
        onRefresh: friendModel.refresh()

        // The balance.
        Rectangle {
            objectName: "friend-hero"
            Layout.fillWidth: true
            implicitHeight: hero.implicitHeight + 40
            radius: 18
            color: page.theme.surface
            ColumnLayout {
                id: hero
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 20
                spacing: 8
                Text {
                    objectName: "friend-balance"
                    Layout.fillWidth: true
                    text: friendModel.balanceLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 24
                    font.bold: true
                    color: friendModel.balanceTone < 0 ? page.theme.expense
                         : friendModel.balanceTone > 0 ? page.theme.income : page.theme.muted
                }
                Repeater {
                    model: friendModel.currencyLines
                    delegate: Text {
                        required property string modelData
                        required property int index
                        objectName: "friend-currency-" + index
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: page.theme.muted
                    }
                }
                Text {
                    objectName: "friend-hero-caption"
                    Layout.fillWidth: true
                    text: friendModel.heroCaption
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: page.theme.muted
                }
                RowLayout {
                    Layout.topMargin: 4
                    spacing: 10
                    visible: friendModel.canSettle || friendModel.canSplit
                    Button {
                        objectName: "friend-settle"
                        visible: friendModel.canSettle
                        implicitHeight: 44
                        leftPadding: 20
                        rightPadding: 20
                        text: "Settle up"
                        onClicked: friendModel.settle()
                        background: Rectangle {
                            radius: height / 2
                            color: page.theme.primary
                            opacity: parent.down ? 0.85 : 1
                        }
                        contentItem: Text {
                            text: parent.text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.weight: Font.DemiBold
                            color: page.theme.onPrimary
                        }
                    }
                    // Tonal: the primary colour as a light wash.
                    Button {
                        objectName: "friend-split"
                        visible: friendModel.canSplit
                        implicitHeight: 44
                        leftPadding: 20
                        rightPadding: 20
                        text: "Split an expense"
                        onClicked: friendModel.split()
                        background: Rectangle {
                            radius: height / 2
                            color: Qt.rgba(page.theme.primary.r, page.theme.primary.g, page.theme.primary.b,
                                           parent.down ? 0.22 : 0.14)
                        }
                        contentItem: Text {
                            text: parent.text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.weight: Font.DemiBold
                            color: page.theme.primary
                        }
                    }
                }
            }
        }

        InsetGroup {
            objectName: "friend-parts"
            Layout.fillWidth: true
            visible: friendModel.parts.length > 0
            theme: page.theme
            header: "Where it comes from"
            Repeater {
                model: friendModel.parts
                delegate: GroupRow {
                    required property var modelData
                    objectName: modelData.key
                    theme: page.theme
                    leftPadding: 16
                    rightPadding: 16
                    title: modelData.title
                    value: modelData.value
                    tappable: modelData.tappable
                    chevron: modelData.tappable
                    onClicked: friendModel.openPart(modelData.groupUlid)
                }
            }
        }

        InsetGroup {
            objectName: "friend-activity"
            Layout.fillWidth: true
            visible: friendModel.activity.length > 0
            theme: page.theme
            header: "Between you two"
            Repeater {
                model: friendModel.activity
                delegate: GroupRow {
                    required property var modelData
                    objectName: modelData.key
                    theme: page.theme
                    leftPadding: 16
                    rightPadding: 16
                    title: modelData.title
                    subtitle: modelData.subtitle
                    value: modelData.amount
                }
            }
        }

        InsetGroup {
            Layout.fillWidth: true
            theme: page.theme
            footer: friendModel.removeFooter
            GroupRow {
                objectName: "friend-remove"
                theme: page.theme
                leftPadding: 16
                rightPadding: 16
                title: friendModel.removeTitle
                enabled: friendModel.removeEnabled
                tappable: friendModel.removeEnabled
                destructive: friendModel.removeEnabled
                opacity: enabled ? 1 : 0.5
                onClicked: friendModel.remove()
            }
        }

        Button {
            objectName: "friend-help"
            flat: true
            text: "About friends"
            onClicked: friendModel.help()
        }
    }

    Connections {
        target: friendModel
        function onChanged() {
            if (!friendModel.refreshing)
                content.refreshing = false;
        }
    }
}
