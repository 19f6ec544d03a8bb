import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Zavrik.Hub

// The Account page: the service's own sign-in on this PC, the plan and the PCs signed in
// to the account.
Item {
    id: page
    objectName: "focus.accountPage"

    FocusAccountModel {
        id: account
        objectName: "focus.accountModel"
        hub: Hub
    }

    function toneColor(tone) {
        return tone === "warning" ? HubTheme.warning : tone === "primary" ? HubTheme.primary : HubTheme.success;
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 56
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: Math.max(32, (scroller.width - width) / 2)
            y: 28
            width: Math.min(720, scroller.width - 64)
            spacing: 0

            Text {
                Layout.bottomMargin: 20
                text: "Account"
                textFormat: Text.PlainText
                font: HubTheme.titleLarge
                color: HubTheme.foreground
            }

            SectionTitle {
                objectName: "focus.serviceSection"
                Layout.fillWidth: true
                visible: account.serviceShown
                text: "Zavrik Focus on this PC"
            }

            GlassCard {
                objectName: "focus.serviceAccount"
                Layout.fillWidth: true
                Layout.bottomMargin: 24
                visible: account.serviceShown

                RowLayout {
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6

                        Text {
                            objectName: "focus.serviceAccount.email"
                            Layout.fillWidth: true
                            text: account.serviceEmail
                            textFormat: Text.PlainText
                            font: PageKit.font(HubTheme.fontFamilies, 15, Font.DemiBold)
                            color: HubTheme.foreground
                            elide: Text.ElideRight
                        }

                        StatusDot {
                            objectName: "focus.serviceAccount.status"
                            Layout.fillWidth: true
                            label: account.serviceStatus
                            color: page.toneColor(account.serviceTone)
                        }
                    }

                    FocusOutlinedButton {
                        objectName: "focus.syncNow"
                        text: "Sync now"
                        onClicked: account.syncNow(page)
                    }
                }
            }

            SectionTitle {
                Layout.fillWidth: true
                text: "Plan"
            }

            GlassCard {
                objectName: "focus.plan"
                Layout.fillWidth: true
                Layout.bottomMargin: 24

                RowLayout {
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4

                        Text {
                            objectName: "focus.plan.title"
                            Layout.fillWidth: true
                            text: account.planTitle
                            textFormat: Text.PlainText
                            font: PageKit.font(HubTheme.fontFamilies, 15, Font.DemiBold)
                            color: HubTheme.foreground
                            elide: Text.ElideRight
                        }

                        Text {
                            objectName: "focus.plan.line"
                            Layout.fillWidth: true
                            text: account.planLine
                            textFormat: Text.PlainText
                            font: HubTheme.bodyMedium
                            color: HubTheme.mutedForeground
                            wrapMode: Text.Wrap
                        }
                    }

                    TextButton {
                        id: manage
                        objectName: "focus.manageWeb"
                        text: "Manage on the web"
                        onClicked: FocusLinks.openDashboard(page)
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()

                        contentItem: Row {
                            spacing: 6

                            HubIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "open-in-new"
                                size: 16
                                color: HubTheme.textButtonText
                            }

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: manage.text
                                textFormat: Text.PlainText
                                font: manage.font
                                color: HubTheme.textButtonText
                            }
                        }
                    }
                }
            }

            SectionTitle {
                Layout.fillWidth: true
                text: "Devices"
            }

            GlassCard {
                objectName: "focus.devices"
                Layout.fillWidth: true
                topPadding: account.devicesMessage.length > 0 ? 20 : 8
                bottomPadding: account.devicesMessage.length > 0 ? 20 : 8

                Column {
                    Text {
                        objectName: "focus.devices.message"
                        width: parent.width
                        visible: account.devicesMessage.length > 0
                        text: account.devicesMessage
                        textFormat: Text.PlainText
                        font: HubTheme.bodyMedium
                        color: HubTheme.mutedForeground
                        wrapMode: Text.Wrap
                    }

                    Repeater {
                        model: account.devicesMessage.length > 0 ? [] : account.devices

                        delegate: RowLayout {
                            id: deviceRow
                            required property var modelData
                            objectName: "focus.device." + modelData.ulid
                            width: parent ? parent.width : 0
                            height: 56
                            spacing: 14

                            HubIcon {
                                name: "computer"
                                size: 22
                                color: deviceRow.modelData.signedOut ? HubTheme.mutedForeground : HubTheme.secondaryForeground
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 8

                                    Text {
                                        objectName: deviceRow.objectName + ".name"
                                        Layout.fillWidth: true
                                        // Whole pixels: the layout rounds, and a fraction short
                                        // elides a name that fits.
                                        Layout.maximumWidth: Math.ceil(implicitWidth)
                                        text: deviceRow.modelData.name
                                        textFormat: Text.PlainText
                                        font: HubTheme.bodyMedium
                                        color: HubTheme.foreground
                                        elide: Text.ElideRight
                                    }

                                    Rectangle {
                                        objectName: deviceRow.objectName + ".thisPc"
                                        visible: deviceRow.modelData.thisPc
                                        implicitWidth: badgeText.implicitWidth + 16
                                        implicitHeight: badgeText.implicitHeight + 4
                                        radius: height / 2
                                        color: HubTheme.accent

                                        Text {
                                            id: badgeText
                                            anchors.centerIn: parent
                                            text: "This PC"
                                            textFormat: Text.PlainText
                                            font: PageKit.font(HubTheme.fontFamilies, 11.5, Font.Medium)
                                            color: HubTheme.accentForeground
                                        }
                                    }

                                    Item {
                                        Layout.fillWidth: true
                                    }
                                }

                                Text {
                                    objectName: deviceRow.objectName + ".line"
                                    Layout.fillWidth: true
                                    visible: text.length > 0
                                    text: deviceRow.modelData.line
                                    textFormat: Text.PlainText
                                    font: PageKit.font(HubTheme.fontFamilies, 12.5, Font.Normal)
                                    color: HubTheme.mutedForeground
                                    elide: Text.ElideRight
                                }
                            }

                            TextButton {
                                id: revoke
                                objectName: "focus.revoke." + deviceRow.modelData.ulid
                                visible: deviceRow.modelData.canSignOut
                                text: "Sign out"
                                onClicked: account.signOut(page, deviceRow.modelData.ulid, deviceRow.modelData.name)
                                Keys.onReturnPressed: clicked()
                                Keys.onEnterPressed: clicked()

                                contentItem: Text {
                                    text: revoke.text
                                    textFormat: Text.PlainText
                                    font: revoke.font
                                    color: HubTheme.destructive
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
