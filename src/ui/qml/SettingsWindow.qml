import QtQuick
import Stowmere
import QtQuick.Layouts
import QtQuick.Controls.Basic

// The settings window's content: the sidebar of sections and the scrolling pane of the section
// shown, with its groups of switches. It draws what the setup bridge (`setup`) exposes; every
// switch writes through it at once (there is no Apply or Cancel).
Rectangle {
    id: settings

    objectName: "settings-content"
    implicitWidth: 780
    implicitHeight: 580
    color: Theme.windowBackground
    Accessible.role: Accessible.Pane
    Accessible.name: "settings-content"

    // The setup bridge (SetupBridge), set by whoever makes the view.
    required property QtObject setup

    readonly property string selected: setup.selectedSection

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The sidebar: the mark and title, one button per section, the version at the bottom.
        ColumnLayout {
            // 205 wide with the insets.
            Layout.preferredWidth: 181
            Layout.maximumWidth: 181
            Layout.fillHeight: true
            Layout.margins: 12
            spacing: 2

            RowLayout {
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 10
                Layout.bottomMargin: 26
                spacing: 10
                Symbol {
                    Layout.preferredWidth: 34
                    Layout.preferredHeight: 34
                    name: "BrandLogo"
                }
                ColumnLayout {
                    spacing: 3
                    Text {
                        text: "Stowmere"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.primary
                    }
                    Text {
                        text: Texts.localized("Settings")
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                    }
                }
            }

            Repeater {
                model: setup.sections
                delegate: SectionButton {}
            }

            Item { Layout.fillHeight: true }

            Text {
                objectName: "settings-version"
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                text: setup.versionLine
                font.pixelSize: Theme.caption
                color: Theme.secondary
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.separator
        }

        // The section's pane: a column at most 620 wide, centred, that scrolls.
        Flickable {
            id: pane
            objectName: "settings-pane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: paneColumn.implicitHeight + 60
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: paneColumn
                width: Math.min(620, pane.width - 60)
                x: (pane.width - width) / 2
                y: 30
                spacing: 22

                ColumnLayout {
                    spacing: 6
                    Text {
                        objectName: "settings-title"
                        text: sectionInfo().title
                        font.pixelSize: 25
                        font.weight: Font.DemiBold
                        color: Theme.primary
                        Accessible.role: Accessible.Heading
                    }
                    Text {
                        text: sectionInfo().subtitle
                        font.pixelSize: Theme.callout
                        color: Theme.secondary
                    }
                }

                // General: the groups of switches, and the model's notice under them.
                // Counted, not listed: a row stays (with its switch and the keyboard) while its
                // values change.
                Repeater {
                    model: settings.selected === "general" ? setup.generalGroups.length : 0
                    delegate: SettingsGroup {
                        id: generalGroup
                        required property int index
                        readonly property var modelData: setup.generalGroups[index]
                        Layout.fillWidth: true
                        title: modelData.title
                        Repeater {
                            model: generalGroup.modelData.rows.length
                            delegate: SwitchRow {
                                required property int index
                                divided: index > 0
                                row: generalGroup.modelData.rows[index]
                            }
                        }
                        Divided {
                            visible: !!modelData.loginItemApproval
                            implicitHeight: approval.implicitHeight + 32
                            PanelButton {
                                id: approval
                                objectName: "settings-login-item-approval"
                                x: 16
                                y: 16
                                text: parent.visible ? modelData.loginItemApproval : ""
                                onClicked: setup.run(setup.commands.openLoginItemSettings)
                            }
                        }
                    }
                }
                Text {
                    objectName: "settings-notice"
                    visible: settings.selected === "general" && !!setup.notice
                    Layout.fillWidth: true
                    text: setup.notice ? setup.notice.message : ""
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.callout
                    color: Theme.secondary
                }

                // Updates: the installed version, then the update controller's switch and button
                // where the build updates itself, or why it doesn't.
                SettingsGroup {
                    visible: settings.selected === "updates"
                    Layout.fillWidth: true
                    title: Texts.localized("Installed version")
                    Item {
                        width: parent.width
                        implicitHeight: installed.implicitHeight + 36
                        RowLayout {
                            id: installed
                            x: 18
                            y: 18
                            width: parent.width - 36
                            spacing: 12
                            Symbol {
                                Layout.preferredWidth: 44
                                Layout.preferredHeight: 44
                                name: "BrandLogo"
                            }
                            ColumnLayout {
                                spacing: 4
                                Text {
                                    text: "Stowmere"
                                    font.pixelSize: Theme.headline
                                    font.weight: Font.DemiBold
                                    color: Theme.primary
                                }
                                Text {
                                    text: setup.updates.installedVersion
                                    font.pixelSize: Theme.body
                                    color: Theme.secondary
                                }
                            }
                        }
                    }
                }
                SettingsGroup {
                    objectName: "settings-update-preferences"
                    visible: settings.selected === "updates" && !!setup.updates.preferences
                    Layout.fillWidth: true
                    title: Texts.localized("Update preferences")
                    SwitchRow {
                        row: setup.updates.preferences
                             ? Object.assign({option: "updates-automatically"},
                                             setup.updates.preferences)
                             : ({})
                        toggle: (on) => setup.setAutomaticallyChecks(on)
                    }
                    Divided {
                        implicitHeight: checkColumn.implicitHeight + 32
                        ColumnLayout {
                            id: checkColumn
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 8
                            PanelButton {
                                objectName: "settings-check-for-updates"
                                text: setup.updates.preferences
                                      ? setup.updates.preferences.checkButton : ""
                                enabled: !!setup.updates.preferences
                                         && setup.updates.preferences.checkEnabled
                                onClicked: setup.checkForUpdates()
                            }
                            Text {
                                objectName: "settings-update-unavailable-message"
                                Layout.fillWidth: true
                                visible: !!setup.updates.preferences
                                         && !!setup.updates.preferences.unavailableMessage
                                text: setup.updates.preferences
                                      ? (setup.updates.preferences.unavailableMessage || "") : ""
                                wrapMode: Text.WordWrap
                                font.pixelSize: Theme.callout
                                color: Theme.secondary
                            }
                        }
                    }
                }
                RowLayout {
                    objectName: "settings-updates-unavailable"
                    visible: settings.selected === "updates" && !!setup.updates.unavailableLabel
                    spacing: 6
                    Symbol {
                        name: "info.circle"
                        pointSize: Theme.body
                        color: Theme.secondary
                    }
                    Text {
                        text: setup.updates.unavailableLabel || ""
                        font.pixelSize: Theme.body
                        color: Theme.secondary
                    }
                }

                // Privacy & Support: where the layouts live, diagnostics, the links.
                SettingsGroup {
                    visible: settings.selected === "privacy"
                    Layout.fillWidth: true
                    title: Texts.localized("Your data")
                    Item {
                        width: parent.width
                        implicitHeight: dataRow.implicitHeight + 32
                        RowLayout {
                            id: dataRow
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 12
                            Symbol {
                                Layout.alignment: Qt.AlignTop
                                name: "internaldrive"
                                pointSize: Theme.title3
                                color: Theme.secondary
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 5
                                Text {
                                    text: setup.privacy.dataTitle
                                    font.pixelSize: Theme.body
                                    color: Theme.primary
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: setup.privacy.dataMessage
                                    wrapMode: Text.WordWrap
                                    font.pixelSize: Theme.body
                                    color: Theme.secondary
                                }
                            }
                        }
                    }
                }
                SettingsGroup {
                    visible: settings.selected === "privacy"
                    Layout.fillWidth: true
                    title: Texts.localized("Help improve Stowmere")
                    SwitchRow {
                        visible: !!setup.privacy.shareDiagnostics
                        row: setup.privacy.shareDiagnostics || ({})
                    }
                    Item {
                        visible: !setup.privacy.shareDiagnostics
                        width: parent.width
                        implicitHeight: unavailable.implicitHeight + 32
                        Text {
                            id: unavailable
                            objectName: "settings-diagnostics-unavailable"
                            x: 16
                            y: 16
                            width: parent.width - 32
                            text: setup.privacy.diagnosticsUnavailable || ""
                            wrapMode: Text.WordWrap
                            font.pixelSize: Theme.callout
                            color: Theme.secondary
                        }
                    }
                }
                SettingsGroup {
                    visible: settings.selected === "privacy" && setup.privacy.links.length > 0
                    Layout.fillWidth: true
                    title: Texts.localized("Support & information")
                    Repeater {
                        model: setup.privacy.links
                        delegate: Divided {
                            required property var modelData
                            required property int index
                            divided: index > 0
                            implicitHeight: link.implicitHeight + 24
                            PanelButton {
                                id: link
                                objectName: "settings-link-" + index
                                x: 16
                                y: 12
                                width: parent.width - 32
                                buttonStyle: "plain"
                                text: modelData.title
                                Accessible.role: Accessible.Link
                                onClicked: Qt.openUrlExternally(modelData.url)
                                contentItem: RowLayout {
                                    spacing: 8
                                    Symbol {
                                        Layout.preferredWidth: 20
                                        name: modelData.symbol
                                        pointSize: Theme.body
                                        color: Theme.secondary
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: modelData.title
                                        font.pixelSize: Theme.body
                                        color: Theme.primary
                                    }
                                    Symbol {
                                        name: "arrow.up.right"
                                        pointSize: Theme.caption
                                        color: Theme.secondary
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    function sectionInfo() {
        for (const section of setup.sections) {
            if (section.name === settings.selected)
                return section
        }
        return { title: "", subtitle: "" }
    }

    // A sidebar button: the section's symbol and title, filled when selected.
    component SectionButton: PanelButton {
        id: sectionButton
        required property var modelData
        readonly property bool isSelected: modelData.name === settings.selected
        objectName: modelData.identifier
        Layout.fillWidth: true
        buttonStyle: "plain"
        text: modelData.title
        leftPadding: 10
        rightPadding: 10
        topPadding: 11
        bottomPadding: 11
        Accessible.selected: isSelected
        onClicked: setup.selectSection(modelData.name)
        background: Rectangle {
            radius: 8
            color: sectionButton.isSelected ? Theme.withOpacity(Theme.primary, 0.07) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 10
            Symbol {
                Layout.preferredWidth: 22
                name: sectionButton.modelData.symbol
                pointSize: 15
                color: sectionButton.isSelected ? Theme.accent : Theme.secondary
            }
            Text {
                Layout.fillWidth: true
                text: sectionButton.modelData.title
                font.pixelSize: 13
                font.weight: sectionButton.isSelected ? Font.DemiBold : Font.Normal
                color: Theme.primary
            }
        }
    }

    // A group: its title over a rounded body on the control background.
    component SettingsGroup: ColumnLayout {
        id: group
        property string title
        default property alias rows: body.data
        spacing: 9
        Text {
            Layout.leftMargin: 2
            text: group.title
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.secondary
            Accessible.role: Accessible.Heading
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: body.implicitHeight
            radius: 10
            color: Theme.controlBackground
            border.width: 0.5
            border.color: Theme.withOpacity(Theme.separator, 0.35)
            Column {
                id: body
                width: parent.width
            }
        }
    }

    // A row of a group's body, with a divider inset from the leading edge above it.
    component Divided: Item {
        id: dividedRow
        property bool divided: true
        width: parent ? parent.width : 0
        Rectangle {
            visible: dividedRow.divided
            x: 16
            width: parent.width - 16
            height: 1
            color: Theme.withOpacity(Theme.separator, 0.5)
        }
    }

    // A setting's switch: title over explanation, the switch at the end.
    component SwitchRow: Divided {
        id: switchRow
        property var row
        // Where the user's wish goes: a setting of the model's unless the row says otherwise.
        property var toggle: (on) => setup.setOption(switchRow.row.option, on)
        divided: false
        implicitHeight: switchLayout.implicitHeight + 32
        RowLayout {
            id: switchLayout
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                Text {
                    text: switchRow.row.title || ""
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.primary
                }
                Text {
                    Layout.fillWidth: true
                    text: switchRow.row.explanation || ""
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: Theme.secondary
                }
            }
            SettingSwitch {
                objectName: "settings-switch-" + switchRow.row.option
                title: switchRow.row.title || ""
                isOn: !!switchRow.row.isOn
                onSwitched: (on) => switchRow.toggle(on)
            }
        }
    }
}
