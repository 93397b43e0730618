import QtQuick
import Stowmere
import QtQuick.Layouts
import QtQuick.Controls.Basic

// The panel's content, 400 points wide: the header with the status line and menu, the attention
// card, undo and heading; the layout list (or the empty state) that scrolls; the save controls.
// It draws what the bridge its host hands over (`panel`) exposes and forwards every action to it. Each section
// reports its natural height, from which the panel's height follows.
Rectangle {
    id: dashboard

    objectName: "dashboard"
    width: 400
    implicitWidth: 400
    implicitHeight: Math.min(top.implicitHeight + listSection.wantedHeight + bottom.implicitHeight,
                             640)
    color: Theme.windowBackground
    Accessible.role: Accessible.Pane
    Accessible.name: "dashboard"

    // The panel bridge (PanelBridge), set by whoever makes the dashboard.
    required property QtObject panel
    // The setup bridge (SetupBridge) that draws the setup flow until onboarding is complete; a
    // host whose user has finished setup may leave it out.
    property QtObject setup: null

    readonly property var sections: panel.sections
    readonly property bool confirming: !!panel.confirmation

    // Each time the panel comes on screen the setup is read again.
    readonly property bool onScreen: Window.window !== null && Window.window.visible
    onOnScreenChanged: if (onScreen) panel.panelAppeared()
    Component.onCompleted: if (onScreen) panel.panelAppeared()

    Connections {
        target: panel
        function onFocusRequested(field) {
            if (field === DashboardField.RenameField && confirmationLoader.item)
                confirmationLoader.item.nameField.forceActiveFocus()
            else if (field === DashboardField.NewLayoutName && formLoader.item)
                formLoader.item.nameField.forceActiveFocus()
        }
    }

    Item {
        id: content
        anchors.fill: parent
        enabled: !dashboard.confirming
        Accessible.ignored: dashboard.confirming

        // The header block: the mark, the title over the status line, the menu; the attention
        // card, undo and heading once setup is done.
        Column {
            id: top
            width: parent.width
            onImplicitHeightChanged: panel.reportSectionHeight("top", implicitHeight)
            Component.onCompleted: panel.reportSectionHeight("top", implicitHeight)

            RowLayout {
                width: parent.width
                spacing: 11
                Item { Layout.preferredWidth: 3; Layout.preferredHeight: 1 }
                Symbol {
                    Layout.preferredWidth: 30
                    Layout.maximumWidth: 30
                    Layout.preferredHeight: 30
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                    name: "BrandLogo"
                }
                ColumnLayout {
                    spacing: 2
                    Text {
                        text: "Stowmere"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.primary
                    }
                    Row {
                        objectName: "status-line"
                        spacing: 5
                        Rectangle {
                            width: 6
                            height: 6
                            radius: 3
                            color: Theme.named(panel.statusLine.dot)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            objectName: "status-text"
                            text: panel.statusLine.text
                            font.pixelSize: Theme.caption2
                            color: Theme.secondary
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                PanelButton {
                    id: menuButton
                    objectName: "panel-menu"
                    Layout.rightMargin: 14
                    symbol: "ellipsis.circle"
                    buttonStyle: "plain"
                    fontSize: 15
                    foreground: Theme.secondary
                    Accessible.name: Texts.localized("Stowmere menu")
                    onClicked: panelMenu.popup(menuButton, menuButton.width - panelMenu.width,
                                               menuButton.height)

                    Menu {
                        id: panelMenu
                        Instantiator {
                            model: panel.menuItems
                            onObjectAdded: (index, object) => panelMenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => panelMenu.removeItem(object)
                            delegate: MenuItem {
                                required property var modelData
                                objectName: modelData.identifier
                                text: modelData.title
                                checkable: modelData.checked !== undefined
                                checked: modelData.checked === true
                                enabled: !modelData.isSeparator && modelData.enabled
                                height: modelData.isSeparator ? 9 : implicitHeight
                                contentItem: Item {
                                    implicitHeight: modelData.isSeparator ? 1 : menuRow.implicitHeight
                                    Rectangle {
                                        visible: modelData.isSeparator
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: parent.width
                                        height: 1
                                        color: Theme.separator
                                    }
                                    Row {
                                        id: menuRow
                                        visible: !modelData.isSeparator
                                        spacing: 7
                                        leftPadding: 14
                                        Symbol {
                                            name: modelData.symbol
                                            pointSize: Theme.callout
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                        Text {
                                            text: modelData.title
                                            font.pixelSize: Theme.body
                                            color: Theme.primary
                                        }
                                    }
                                }
                                onTriggered: panel.performMenuCommand(modelData.command)
                            }
                        }
                    }
                    Shortcut {
                        sequence: "Ctrl+,"
                        onActivated: panel.performMenuCommand(panel.openSettingsCommand)
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.withOpacity(Theme.separator, 0.45)
            }

            ColumnLayout {
                visible: dashboard.sections.showsOverview
                x: 14
                width: parent.width - 28
                spacing: 14
                Item { Layout.preferredHeight: 0 }

                Loader {
                    Layout.fillWidth: true
                    active: !!panel.attention
                    visible: active
                    sourceComponent: AttentionCard {
                        card: panel.attention
                        bridge: panel
                    }
                }

                PanelButton {
                    objectName: "undo-last-layout"
                    visible: !!panel.undo
                    text: panel.undo ? panel.undo.title : ""
                    symbol: panel.undo ? panel.undo.symbol : ""
                    buttonStyle: "borderless"
                    size: "small"
                    enabled: panel.undo ? panel.undo.enabled : false
                    Accessible.description: panel.undo ? panel.undo.help : ""
                    ToolTip.text: Accessible.description
                    ToolTip.visible: hovered
                    ToolTip.delay: 800
                    onClicked: panel.undoLastLayout()
                }

                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                    Text {
                        text: Texts.localized("Layouts")
                        font.pixelSize: Theme.title3
                        font.weight: Font.DemiBold
                        color: Theme.primary
                        Accessible.role: Accessible.Heading
                    }
                    Text {
                        text: Texts.localized("Put every app back in place with one click.")
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                    }
                }
            }
        }

        // The scrolling list: the layout cards, or the empty state. It reports its content's
        // height, not its viewport's, so the panel grows with it up to the ceiling.
        Flickable {
            id: listSection
            objectName: "layout-list"
            readonly property bool shown: dashboard.sections.list === DashboardList.Layouts
                                          || dashboard.sections.list === DashboardList.EmptyState
                                          || dashboard.sections.list === DashboardList.Onboarding
            readonly property real wantedHeight: shown ? listColumn.implicitHeight : 0
            onWantedHeightChanged: panel.reportSectionHeight("list", wantedHeight)
            Component.onCompleted: panel.reportSectionHeight("list", wantedHeight)

            y: top.height
            width: parent.width
            height: shown ? Math.max(0, dashboard.height - top.height - bottom.height) : 0
            visible: shown
            contentWidth: width
            contentHeight: listColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Column {
                id: listColumn
                x: 14
                width: listSection.width - 28
                topPadding: 1
                bottomPadding: 1
                spacing: 8

                // The setup flow brings its own insets.
                Loader {
                    x: -listColumn.x
                    width: listSection.width
                    active: dashboard.sections.list === DashboardList.Onboarding
                    visible: active
                    sourceComponent: OnboardingScreens { bridge: setup; reduceMotion: panel.reduceMotion }
                }

                Loader {
                    width: parent.width
                    active: dashboard.sections.list === DashboardList.EmptyState
                    visible: active
                    sourceComponent: Rectangle {
                        objectName: "empty-state"
                        implicitHeight: emptyColumn.implicitHeight + 44
                        radius: 13
                        color: Theme.withOpacity(Theme.quaternary, 0.24)
                        ColumnLayout {
                            id: emptyColumn
                            anchors.fill: parent
                            anchors.topMargin: 22
                            anchors.bottomMargin: 22
                            anchors.leftMargin: 20
                            anchors.rightMargin: 20
                            spacing: 7
                            Symbol {
                                Layout.alignment: Qt.AlignHCenter
                                name: "rectangle.3.group"
                                pointSize: 24
                                weight: Font.Light
                                color: Theme.secondary
                            }
                            Text {
                                Layout.alignment: Qt.AlignHCenter
                                text: Texts.localized("Save your first layout")
                                font.pixelSize: Theme.callout
                                font.weight: Font.DemiBold
                                color: Theme.primary
                            }
                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: Texts.localized("Arrange your apps across displays and Desktops once. Stowmere will remember the setup.")
                                wrapMode: Text.WordWrap
                                font.pixelSize: Theme.caption
                                color: Theme.secondary
                            }
                            PanelButton {
                                objectName: "save-first-layout"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.topMargin: 3
                                text: Texts.localized("Save Current Layout")
                                symbol: "plus"
                                buttonStyle: "prominent"
                                size: "small"
                                enabled: !panel.isBusy
                                onClicked: panel.startNewLayout()
                            }
                        }
                    }
                }

                Repeater {
                    model: dashboard.sections.list === DashboardList.Layouts ? panel.profiles : []
                    delegate: LayoutCard {
                        required property var card
                        width: listColumn.width
                        layout: card
                        bridge: panel
                        reduceMotion: panel.reduceMotion
                        // A card scrolled out of view tells the logic, which drops the details of
                        // a collapsed one.
                        readonly property bool onScreen:
                            y + height >= listSection.contentY
                            && y <= listSection.contentY + listSection.height
                        onOnScreenChanged: if (!onScreen) panel.cardLeftScreen(card.name)
                    }
                }
            }
        }

        // The save controls: the saving label, the new-layout form or the "Save New Layout"
        // button, as the logic chooses.
        Item {
            id: bottom
            readonly property int kind: dashboard.sections.bottom
            y: top.height + listSection.height
            width: parent.width
            implicitHeight: kind === DashboardBottom.None ? 0
                          : kind === DashboardBottom.Spacer ? 14 : bottomContent.implicitHeight + 28
            height: implicitHeight
            onImplicitHeightChanged: panel.reportSectionHeight("bottom", implicitHeight)
            Component.onCompleted: panel.reportSectionHeight("bottom", implicitHeight)

            Item {
                id: bottomContent
                x: 14
                y: 14
                width: parent.width - 28
                implicitHeight: formLoader.active ? formLoader.implicitHeight
                               : (saveButton.visible || savingButton.visible ? 32 : 0)
                visible: bottom.kind !== DashboardBottom.Spacer && bottom.kind !== DashboardBottom.None

                PanelButton {
                    id: savingButton
                    objectName: "saving-layout"
                    visible: bottom.kind === DashboardBottom.SavingLabel
                    width: parent.width
                    size: "large"
                    enabled: false
                    opacity: 1
                    contentItem: Row {
                        spacing: 6
                        BusyIndicator {
                            visible: panel.savingShowsIndicator
                            running: visible
                            width: 16
                            height: 16
                            Accessible.ignored: true
                        }
                        Text {
                            text: panel.savingLabel
                            font.pixelSize: Theme.body
                            color: Theme.secondary
                        }
                    }
                }
                PanelButton {
                    id: saveButton
                    objectName: "save-new-layout"
                    visible: bottom.kind === DashboardBottom.SaveButton
                    width: parent.width
                    size: "large"
                    text: Texts.localized("Save New Layout")
                    symbol: "plus"
                    enabled: !panel.isBusy
                    onClicked: panel.startNewLayout()
                }
                Loader {
                    id: formLoader
                    width: parent.width
                    active: bottom.kind === DashboardBottom.NewLayoutForm
                    sourceComponent: NewLayoutForm { bridge: panel }
                }
            }
        }
    }

    // While an action waits for confirmation, the card lies over the dimmed panel; a tap beside it
    // or Escape cancels.
    Item {
        anchors.fill: parent
        visible: dashboard.confirming
        z: 10

        Rectangle {
            objectName: "profile-confirmation-backdrop"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.2)
            MouseArea {
                anchors.fill: parent
                onClicked: panel.cancelAction()
            }
        }

        Loader {
            id: confirmationLoader
            anchors.centerIn: parent
            active: dashboard.confirming
            // The card takes the keyboard, so Return reaches it; the rename field takes it next.
            onLoaded: item.forceActiveFocus()
            sourceComponent: ConfirmationCard {
                card: panel.confirmation
                bridge: panel
                Keys.onReturnPressed: panel.confirmWithReturn()
                Keys.onEnterPressed: panel.confirmWithReturn()
            }
        }

        Shortcut {
            sequence: "Escape"
            enabled: dashboard.confirming
            onActivated: panel.cancelAction()
        }
    }
}
