import QtQuick
import Stowmere
import QtQuick.Layouts
import QtQuick.Controls.Basic

// The setup flow in the panel's list section until onboarding is complete: the notice card, the
// step header and the step's screen (welcome, access, preferences). It draws what the setup
// bridge (`bridge`) exposes and forwards every button and switch to it.
Item {
    id: root

    property var bridge
    property bool reduceMotion: false

    objectName: "onboarding"
    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: root.width - 36
        spacing: 16

        Loader {
            Layout.fillWidth: true
            active: !!root.bridge.notice
            visible: active
            sourceComponent: AttentionCard {
                card: root.bridge.notice
                bridge: root.bridge
            }
        }

        // Three bars and "Step N of 3", one element for accessibility.
        RowLayout {
            objectName: "onboarding-step-header"
            visible: !!root.bridge.stepHeader
            Layout.fillWidth: true
            spacing: 7
            Accessible.role: Accessible.StaticText
            Accessible.name: root.bridge.stepHeader ? root.bridge.stepHeader.accessibilityLabel : ""
            Repeater {
                model: root.bridge.stepHeader ? root.bridge.stepHeader.filled : []
                delegate: Rectangle {
                    required property bool modelData
                    required property int index
                    objectName: "onboarding-step-bar-" + index
                    Layout.fillWidth: true
                    Layout.preferredHeight: 3
                    radius: 1.5
                    color: modelData ? Theme.accent : Theme.withOpacity(Theme.secondary, 0.18)
                    Accessible.ignored: true
                }
            }
            Text {
                objectName: "onboarding-step-label"
                text: root.bridge.stepHeader ? root.bridge.stepHeader.label : ""
                font.pixelSize: Theme.caption2
                font.weight: Font.Medium
                color: Theme.secondary
                Accessible.ignored: true
            }
        }

        // The step's screen; a new one slides in from the trailing edge as it fades in.
        Loader {
            id: screen
            Layout.fillWidth: true
            sourceComponent: root.bridge.step === "welcome" ? welcomeScreen
                           : root.bridge.step === "access" ? accessScreen
                           : root.bridge.step === "preferences" ? preferencesScreen : null
            onLoaded: if (!root.reduceMotion) arrival.restart()
            ParallelAnimation {
                id: arrival
                NumberAnimation {
                    target: screen.item; property: "x"; from: 40; to: 0
                    duration: 200; easing.type: Easing.InOutQuad
                }
                NumberAnimation {
                    target: screen.item; property: "opacity"; from: 0; to: 1
                    duration: 200; easing.type: Easing.InOutQuad
                }
            }
        }
    }

    Component {
        id: welcomeScreen
        ColumnLayout {
            objectName: "onboarding-welcome"
            spacing: 15
            Symbol {
                Layout.topMargin: 14
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 58
                Layout.preferredHeight: 58
                name: "BrandLogo"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.bridge.welcome.title
                    font.pixelSize: Theme.title2
                    font.weight: Font.DemiBold
                    color: Theme.primary
                    Accessible.role: Accessible.Heading
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: root.bridge.welcome.message
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.callout
                    color: Theme.secondary
                }
            }
            PanelButton {
                objectName: "onboarding-set-up"
                Layout.alignment: Qt.AlignHCenter
                text: root.bridge.welcome.button
                buttonStyle: "prominent"
                size: "large"
                onClicked: root.bridge.run(root.bridge.welcome.command)
            }
            Text {
                Layout.bottomMargin: 14
                Layout.alignment: Qt.AlignHCenter
                text: root.bridge.welcome.footnote
                font.pixelSize: Theme.caption2
                color: Theme.tertiary
            }
        }
    }

    Component {
        id: accessScreen
        ColumnLayout {
            id: accessView
            objectName: "onboarding-access"
            readonly property var access: root.bridge.access
            spacing: 16
            ScreenHeading {
                title: accessView.access.title
                message: accessView.access.message
            }
            RowList {
                Layout.fillWidth: true
                rows: accessView.access.requirements.length
                delegate: SetupRow {
                    required property int index
                    readonly property var modelData: accessView.access.requirements[index]
                    objectName: "onboarding-requirement-" + index
                    width: parent.width
                    divided: index > 0
                    dividerInset: 44
                    symbol: modelData.symbol
                    symbolSize: 15
                    title: modelData.title
                    detail: modelData.stateLine
                    Symbol {
                        objectName: "onboarding-requirement-state-" + index
                        name: modelData.stateSymbol
                        pointSize: Theme.body
                        color: modelData.met ? Theme.green : Theme.withOpacity(Theme.secondary, 0.45)
                        Accessible.ignored: false
                        Accessible.role: Accessible.Graphic
                        Accessible.name: modelData.stateLabel
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    visible: accessView.access.action.guidance !== ""
                    Layout.fillWidth: true
                    text: accessView.access.action.guidance
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                }
                PanelButton {
                    objectName: "onboarding-access-action"
                    text: accessView.access.action.button
                    buttonStyle: "prominent"
                    size: accessView.access.action.isLarge ? "large" : "regular"
                    onClicked: root.bridge.run(accessView.access.action.command)
                }
            }
            PanelButton {
                objectName: "onboarding-check-again"
                visible: !!accessView.access.checkAgain
                text: visible ? accessView.access.checkAgain : ""
                buttonStyle: "borderless"
                onClicked: root.bridge.run(root.bridge.commands.checkAgain)
            }
        }
    }

    Component {
        id: preferencesScreen
        ColumnLayout {
            id: preferencesView
            objectName: "onboarding-preferences"
            readonly property var preferences: root.bridge.preferences
            spacing: 16
            ScreenHeading {
                title: preferencesView.preferences.title
                message: preferencesView.preferences.message
            }
            RowList {
                Layout.fillWidth: true
                rows: preferencesView.preferences.rows.length
                delegate: SetupRow {
                    required property int index
                    readonly property var modelData: preferencesView.preferences.rows[index]
                    width: parent.width
                    divided: index > 0
                    symbol: modelData.symbol
                    symbolSize: 14
                    title: modelData.title
                    detail: modelData.explanation
                    SettingSwitch {
                        objectName: "onboarding-switch-" + index
                        title: modelData.title
                        isOn: modelData.isOn
                        onSwitched: (on) => root.bridge.setOption(modelData.option, on)
                    }
                }
            }
            PanelButton {
                objectName: "onboarding-approve-login-item"
                visible: !!preferencesView.preferences.approveLoginItem
                text: visible ? preferencesView.preferences.approveLoginItem : ""
                buttonStyle: "borderless"
                size: "small"
                onClicked: root.bridge.run(root.bridge.commands.openLoginItemSettings)
            }
            PanelButton {
                objectName: "onboarding-finish"
                text: preferencesView.preferences.finish
                buttonStyle: "prominent"
                size: "large"
                onClicked: root.bridge.run(root.bridge.commands.advance)
            }
        }
    }

    // A screen's title over its explanation.
    component ScreenHeading: ColumnLayout {
        property string title
        property string message
        Layout.fillWidth: true
        spacing: 5
        Text {
            text: parent.title
            font.pixelSize: Theme.title3
            font.weight: Font.DemiBold
            color: Theme.primary
            Accessible.role: Accessible.Heading
        }
        Text {
            Layout.fillWidth: true
            text: parent.message
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.caption
            color: Theme.secondary
        }
    }

    // Rows on a quaternary fill with rounded corners. Counted, not listed: a row's delegate stays
    // (with its switch and the keyboard) while its values change.
    component RowList: Rectangle {
        property alias rows: repeater.model
        property alias delegate: repeater.delegate
        implicitHeight: rowColumn.implicitHeight
        radius: 13
        color: Theme.withOpacity(Theme.quaternary, 0.22)
        Column {
            id: rowColumn
            width: parent.width
            Repeater { id: repeater }
        }
    }

    // One row of a list: a symbol in a 32-point square, a title over a detail line, and what
    // the row adds at its end; a divider above all but the first.
    component SetupRow: Item {
        id: setupRow
        property bool divided: false
        property real dividerInset: 0
        property string symbol
        property real symbolSize: 15
        property string title
        property string detail
        default property alias trailing: trailingRow.data
        implicitHeight: body.implicitHeight + 18
        Rectangle {
            visible: setupRow.divided
            x: setupRow.dividerInset
            width: parent.width - x
            height: 1
            color: Theme.withOpacity(Theme.separator, 0.5)
        }
        RowLayout {
            id: body
            x: 10
            y: 9
            width: parent.width - 20
            spacing: 8
            Symbol {
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                name: setupRow.symbol
                pointSize: setupRow.symbolSize
                weight: Font.Medium
                color: Theme.secondary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: setupRow.title
                    font.pixelSize: Theme.callout
                    font.weight: Font.Medium
                    color: Theme.primary
                }
                Text {
                    Layout.fillWidth: true
                    text: setupRow.detail
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.caption2
                    color: Theme.secondary
                }
            }
            Row { id: trailingRow }
        }
    }
}
