import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zavrik.Hub

// Every view of the page kit on one page, with a notice host, for tests and pictures.
Item {
    id: gallery
    objectName: "gallery"
    width: 1200
    height: 820

    Material.theme: HubTheme.materialTheme
    Material.accent: HubTheme.materialAccent
    Material.background: HubTheme.materialBackground
    Material.foreground: HubTheme.materialForeground

    property int taps: 0
    property int askCalls: 0
    property var askAnswer
    property int sheetCalls: 0
    property var sheetAnswer
    // Not shown in any window, so it has no notice host.
    property Item detached: Item {}

    property Component sheetBody: Component {
        Item {
            FilledButton {
                id: save
                objectName: "sheet.save"
                x: 24
                text: "Save"
                onClicked: PageKit.closeSheet(save, 42)
            }
        }
    }

    function ask(context, initial) {
        PageKit.askText(context, "Add", "New list", "Name", initial, function (answer) {
            gallery.askAnswer = answer;
            gallery.askCalls += 1;
        });
    }

    function openSheet(context) {
        PageKit.showSheet(context, "Transaction", sheetBody, function (value) {
            gallery.sheetAnswer = value;
            gallery.sheetCalls += 1;
        });
    }

    function say(context, text) {
        PageKit.toast(context, text);
    }

    Wallpaper {
        objectName: "wall"
        anchors.fill: parent

        ColumnLayout {
            spacing: 0

            PageHeader {
                objectName: "header"
                Layout.fillWidth: true
                title: "Page kit"
                subtitle: "Every shared view of the workspace pages"
                action: FilledButton {
                    objectName: "header.action"
                    text: "New list"
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.bottomMargin: 32
                spacing: 28

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 300
                    spacing: 14

                    SectionTitle {
                        objectName: "section"
                        Layout.fillWidth: true
                        text: "Recent notes"
                    }

                    GlassCard {
                        objectName: "card.plain"
                        Layout.fillWidth: true
                        Text {
                            objectName: "card.plain.text"
                            text: "A plain card"
                            color: HubTheme.foreground
                            font: HubTheme.bodyMedium
                        }
                    }

                    GlassCard {
                        objectName: "card.strong"
                        Layout.fillWidth: true
                        strong: true
                        Text {
                            text: "A strong card"
                            color: HubTheme.foreground
                            font: HubTheme.bodyMedium
                        }
                    }

                    GlassCard {
                        objectName: "card.tinted"
                        Layout.fillWidth: true
                        color: HubTheme.tints["sky"]
                        Text {
                            text: "A card in a tint"
                            color: HubTheme.foreground
                            font: HubTheme.bodyMedium
                        }
                    }

                    GlassCard {
                        objectName: "card.tap"
                        Layout.fillWidth: true
                        tapAction: () => gallery.taps += 1
                        Text {
                            text: "A card that opens something"
                            color: HubTheme.foreground
                            font: HubTheme.bodyMedium
                        }
                    }

                    SectionTitle {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        text: "Sync"
                    }

                    StatusDot {
                        objectName: "dot.ok"
                        color: HubTheme.success
                        label: "Up to date"
                    }

                    StatusDot {
                        objectName: "dot.warn"
                        color: HubTheme.warning
                        label: "Offline: changes are kept on this PC"
                    }

                    StatusDot {
                        objectName: "dot.narrow"
                        Layout.maximumWidth: 120
                        color: HubTheme.destructive
                        label: "Sync needs attention right now"
                    }

                    RowLayout {
                        Layout.topMargin: 8
                        spacing: 16

                        BrandMark {
                            objectName: "brand.small"
                            size: 28
                        }

                        BrandMark {
                            objectName: "brand"
                            size: 52
                        }
                    }
                }

                GlassCard {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 380
                    Layout.preferredHeight: 300
                    strong: true

                    EmptyState {
                        objectName: "empty.action"
                        icon: "sticky-note"
                        title: "No notes yet"
                        message: "Notes you write here stay on this PC and sync when you are online."
                        action: FilledButton {
                            objectName: "empty.action.button"
                            text: "New note"
                        }
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    spacing: 20

                    GlassCard {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 200

                        EmptyState {
                            objectName: "empty.plain"
                            icon: "check-circle"
                            title: "All done"
                            message: "Nothing is due today."
                        }
                    }

                    GlassCard {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 300

                        ReconnectCard {
                            objectName: "reconnect"
                            app: "budget"
                        }
                    }
                }
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }

    NoticeLayer {
        id: notices
        objectName: "notices"
    }
}
