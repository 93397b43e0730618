import QtQuick
import Stowmere
import QtQuick.Layouts
import QtQuick.Controls.Basic

// The one card above the layouts that asks for attention, as the logic chose it (`card`): the
// orange setup card with its title, or a tinted row (runtime problem, busy, notice).
Rectangle {
    id: root

    property var card
    property var bridge

    readonly property bool isSetup: card.style === AttentionStyle.Setup
    readonly property color tint: Theme.named(card.tint)

    objectName: "attention-card"
    implicitHeight: row.implicitHeight + row.anchors.topMargin * 2
    radius: isSetup ? 12 : (card.kind === AttentionKind.Runtime ? 11 : 10)
    color: Theme.withOpacity(isSetup ? Theme.orange : tint, isSetup ? 0.06 : 0.07)
    border.width: isSetup ? 1 : 0
    border.color: Theme.withOpacity(Theme.orange, 0.14)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: root.isSetup || root.card.kind === AttentionKind.Runtime ? (root.isSetup ? 11 : 10) : 10
        anchors.rightMargin: anchors.leftMargin
        anchors.topMargin: root.isSetup ? 11 : (root.card.kind === AttentionKind.Runtime ? 10 : 8)
        anchors.bottomMargin: anchors.topMargin
        spacing: root.isSetup ? 11 : 9

        // The setup card's icon: the symbol in an orange square.
        Rectangle {
            visible: root.isSetup
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            Layout.alignment: Qt.AlignTop
            radius: 7
            color: Theme.withOpacity(Theme.orange, 0.11)
            Symbol {
                anchors.centerIn: parent
                name: root.card.symbol
                pointSize: 15
                weight: Font.Medium
                color: Theme.orange
            }
        }
        Symbol {
            visible: !root.isSetup && root.card.symbol !== ""
            Layout.alignment: Qt.AlignVCenter
            name: root.card.symbol
            pointSize: Theme.callout
            color: root.tint
        }
        BusyIndicator {
            visible: root.card.showsProgress
            running: visible
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            Accessible.ignored: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                visible: root.card.title !== ""
                Layout.fillWidth: true
                text: root.card.title
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.callout
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Text {
                objectName: "attention-message"
                Layout.fillWidth: true
                text: root.card.message
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.caption
                color: root.isSetup ? Theme.secondary : Theme.primary
            }
            Flow {
                visible: root.isSetup && root.card.buttons.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 8
                Repeater {
                    model: root.isSetup ? root.card.buttons : []
                    delegate: PanelButton {
                        required property var modelData
                        text: modelData.title
                        buttonStyle: modelData.style === AttentionButtonStyle.Prominent ? "prominent"
                                   : modelData.style === AttentionButtonStyle.Borderless ? "borderless"
                                   : "bordered"
                        size: "small"
                        onClicked: root.bridge.perform(modelData.command)
                    }
                }
            }
        }

        Repeater {
            model: root.isSetup ? [] : root.card.buttons
            delegate: PanelButton {
                required property var modelData
                text: modelData.title
                size: "small"
                onClicked: root.bridge.perform(modelData.command)
            }
        }

        PanelButton {
            objectName: "dismiss-notice"
            visible: root.card.dismissible
            symbol: "xmark"
            buttonStyle: "plain"
            fontSize: Theme.caption2
            foreground: Theme.secondary
            Accessible.name: Texts.localized("Dismiss message")
            onClicked: root.bridge.dismissNotice()
        }
    }
}
