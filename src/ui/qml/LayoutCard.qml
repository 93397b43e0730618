import QtQuick
import Stowmere
import QtQuick.Layouts
import QtQuick.Controls.Basic

// One layout in the list: its header (disclosure, name, badges, display and summary lines,
// "Apply", options) over its details. `layout` is the logic's card for it.
Rectangle {
    id: root

    property var layout
    property var bridge
    property bool reduceMotion: false

    implicitHeight: disclosure.implicitHeight
    radius: 13
    color: Theme.controlBackground
    border.width: 1
    border.color: layout.isCurrentlyApplied ? Theme.withOpacity(Theme.green, 0.42)
                                            : Theme.withOpacity(Theme.separator, 0.45)

    LayoutDisclosureCard {
        id: disclosure
        width: root.width
        expanded: root.layout.isExpanded
        detailsLoaded: root.layout.detailsLoaded
        reduceMotion: root.reduceMotion

        header: RowLayout {
            objectName: "profile-header-" + root.layout.name
            spacing: 10

            AbstractButton {
                id: disclosureButton
                objectName: "layout-details-" + root.layout.name
                Layout.fillWidth: true
                Layout.leftMargin: 11
                Layout.topMargin: 11
                Layout.bottomMargin: 11
                Accessible.role: Accessible.Button
                Accessible.name: root.layout.name
                Accessible.description: root.layout.disclosureHint
                ToolTip.text: root.layout.disclosureHelp
                ToolTip.visible: hovered
                ToolTip.delay: 800
                hoverEnabled: true
                onClicked: root.bridge.toggleDetails(root.layout.name)
                // The disclosure state as a screen reader reads it.
                property string accessibilityValue: root.layout.disclosureValue

                contentItem: RowLayout {
                    spacing: 10
                    Rectangle {
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        Layout.alignment: Qt.AlignVCenter
                        radius: 9
                        color: Theme.withOpacity(Theme.quaternary, 0.45)
                        Symbol {
                            anchors.centerIn: parent
                            name: root.layout.tileSymbol
                            pointSize: 15
                            weight: Font.Medium
                            color: Theme.secondary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        RowLayout {
                            spacing: 6
                            Layout.fillWidth: true
                            Text {
                                objectName: "profile-name-" + root.layout.name
                                text: root.layout.name
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.callout
                                font.weight: Font.DemiBold
                                color: Theme.primary
                                Layout.fillWidth: implicitWidth > width
                                Layout.maximumWidth: implicitWidth
                            }
                            Repeater {
                                model: root.layout.badges
                                delegate: Rectangle {
                                    required property var modelData
                                    objectName: modelData.identifier
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: modelData.accessibilityLabel
                                    implicitWidth: badgeRow.implicitWidth + 12
                                    implicitHeight: badgeRow.implicitHeight + 4
                                    radius: height / 2
                                    color: modelData.tint === "green"
                                           ? Theme.withOpacity(Theme.green, 0.1) : Theme.quaternary
                                    Row {
                                        id: badgeRow
                                        anchors.centerIn: parent
                                        spacing: 3
                                        Symbol {
                                            name: modelData.symbol
                                            pointSize: 8
                                            weight: Font.DemiBold
                                            color: Theme.named(modelData.tint)
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                        Text {
                                            text: modelData.title
                                            font.pixelSize: 9
                                            color: Theme.named(modelData.tint)
                                        }
                                    }
                                }
                            }
                            Item { Layout.fillWidth: true }
                        }
                        Text {
                            objectName: "profile-displays-" + root.layout.name
                            Layout.fillWidth: true
                            text: root.layout.displayLine
                            elide: Text.ElideRight
                            font.pixelSize: Theme.caption2
                            color: Theme.secondary
                        }
                        RowLayout {
                            spacing: 5
                            Layout.fillWidth: true
                            Text {
                                objectName: "profile-metadata-" + root.layout.name
                                Layout.fillWidth: true
                                text: root.layout.summaryLine
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                font.pixelSize: Theme.caption2
                                color: Theme.secondary
                            }
                            Symbol {
                                name: "chevron.down"
                                pointSize: 8
                                weight: Font.Bold
                                color: Theme.secondary
                                rotation: root.layout.isExpanded ? 180 : 0
                                Behavior on rotation {
                                    enabled: !root.reduceMotion
                                    NumberAnimation { duration: 280; easing.type: Easing.InOutQuad }
                                }
                            }
                        }
                    }
                }
            }

            PanelButton {
                objectName: "profile-apply-" + root.layout.name
                text: Texts.localized("Apply")
                buttonStyle: "prominent"
                size: "small"
                enabled: root.layout.actionsEnabled
                onClicked: root.bridge.apply(root.layout.name)
            }

            PanelButton {
                id: optionsButton
                objectName: "profile-options-" + root.layout.name
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                Layout.rightMargin: 11
                symbol: "ellipsis"
                buttonStyle: "plain"
                foreground: Theme.secondary
                enabled: root.layout.actionsEnabled
                Accessible.name: root.layout.optionsAccessibilityLabel
                onClicked: optionsMenu.popup(optionsButton, 0, optionsButton.height)

                Menu {
                    id: optionsMenu
                    objectName: "profile-options-menu-" + root.layout.name
                    Instantiator {
                        model: root.layout.options
                        onObjectAdded: (index, object) => optionsMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => optionsMenu.removeItem(object)
                        delegate: MenuItem {
                            required property var modelData
                            text: modelData.title
                            height: modelData.isDivider ? 9 : implicitHeight
                            enabled: !modelData.isDivider
                            objectName: modelData.isDivider ? ""
                                        : "profile-option-" + modelData.key + "-" + root.layout.name
                            contentItem: Item {
                                implicitHeight: modelData.isDivider ? 1 : optionRow.implicitHeight
                                Rectangle {
                                    visible: modelData.isDivider
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width
                                    height: 1
                                    color: Theme.separator
                                }
                                Row {
                                    id: optionRow
                                    visible: !modelData.isDivider
                                    spacing: 7
                                    Symbol {
                                        name: modelData.symbol
                                        pointSize: Theme.callout
                                        color: modelData.isDestructive ? Theme.red : Theme.primary
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: modelData.title
                                        font.pixelSize: Theme.body
                                        color: modelData.isDestructive ? Theme.red : Theme.primary
                                    }
                                }
                            }
                            onTriggered: root.bridge.choose(root.layout.name, modelData.option)
                        }
                    }
                }
            }
        }

        details: LayoutDetailsView {
            displays: root.layout.details
        }
    }
}
