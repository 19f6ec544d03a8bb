import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// The shell's start: a greeting and one large tile per app the account may use, each with
// its live glance line.
Item {
    id: home
    objectName: "home"

    signal openApp(string app)
    signal openHelp()
    signal openSettings()

    readonly property int tileWidth: 168
    readonly property int tileGap: 36
    readonly property int rowGap: 32

    HomeModel {
        id: homeModel
        objectName: "home.model"
        hub: Hub
        // Radar's line follows the controller while the workspace has one.
        radar: Hub.radarEmbed ?? null
    }

    RowLayout {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 28
        anchors.rightMargin: 20
        anchors.topMargin: 22
        spacing: 0

        BrandMark {
            size: 28
        }

        Text {
            objectName: "home.title"
            Layout.leftMargin: 10
            text: "Zavrik Workspace"
            textFormat: Text.PlainText
            font: HubTheme.titleMedium
            color: HubTheme.foreground
        }

        Item {
            Layout.fillWidth: true
        }

        UpdatePill {}

        Item {
            Layout.preferredWidth: 6
        }

        IconButton {
            objectName: "home.help"
            iconName: "help"
            toolTip: "Help"
            onClicked: home.openHelp()
        }

        IconButton {
            objectName: "home.settings"
            iconName: "settings"
            toolTip: "Settings"
            onClicked: home.openSettings()
        }
    }

    Flickable {
        id: scroller
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: syncLine.top
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 32
            y: Math.round((scroller.contentHeight - implicitHeight) / 2)
            width: scroller.width - 64
            spacing: 0

            // As many whole tiles in a row as fit; each row is centred.
            readonly property int perRow: Math.max(1, Math.floor((width + home.tileGap) / (home.tileWidth + home.tileGap)))

            Text {
                objectName: "home.greeting"
                width: parent.width
                text: homeModel.greeting
                textFormat: Text.PlainText
                font: PageKit.font(HubTheme.fontFamilies, HubTheme.headlineMedium.pixelSize, Font.DemiBold,
                                   HubTheme.headlineMedium.letterSpacing)
                color: HubTheme.foreground
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Item {
                width: 1
                height: 6
            }

            Text {
                objectName: "home.subtitle"
                width: parent.width
                text: "Choose an app."
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.mutedForeground
                horizontalAlignment: Text.AlignHCenter
            }

            Item {
                width: 1
                height: 40
            }

            // A centred wrap: 36 apart in a row, 32 between rows, every row centred.
            Item {
                id: tiles
                objectName: "home.tiles"

                readonly property int count: homeModel.apps.count
                readonly property int rows: Math.ceil(count / column.perRow)
                property real tileHeight: 0

                width: parent.width
                height: rows > 0 ? rows * tileHeight + (rows - 1) * home.rowGap : 0

                Repeater {
                    model: homeModel.apps

                    delegate: AppTile {
                        required property int index

                        readonly property int row: Math.floor(index / column.perRow)
                        readonly property int inRow: Math.min(column.perRow, tiles.count - row * column.perRow)
                        readonly property real rowWidth: inRow * home.tileWidth + (inRow - 1) * home.tileGap

                        width: home.tileWidth
                        x: Math.round((tiles.width - rowWidth) / 2) + (index % column.perRow) * (home.tileWidth + home.tileGap)
                        y: row * (tiles.tileHeight + home.rowGap)
                        onImplicitHeightChanged: tiles.tileHeight = Math.max(tiles.tileHeight, implicitHeight)
                        Component.onCompleted: tiles.tileHeight = Math.max(tiles.tileHeight, implicitHeight)
                        onOpen: app => home.openApp(app)
                    }
                }
            }
        }
    }

    // How notes and budget stand with their servers.
    StatusDot {
        id: syncLine
        objectName: "home.sync"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        label: homeModel.syncText
        color: {
            switch (homeModel.syncColour) {
            case "primary": return HubTheme.primary;
            case "destructive": return HubTheme.destructive;
            case "success": return HubTheme.success;
            default: return HubTheme.warning;
            }
        }
    }
}
